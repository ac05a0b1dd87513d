// The settings record as read from KALVISTO.CFG, on any bytes: a file may
// be short, and its length bytes may claim more than a field holds. No
// field is read past the bytes the file gave (AddressSanitizer sees the
// record's exact end), no name is longer than its field, a record written
// back reads the same, and a short file keeps what it held of a full one.
//
// Input: the file's bytes; the reader takes at most one record of them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/settings.h"
#include "fuzz_check.h"

namespace kal::fuzz {
namespace {

bool same(const Settings& a, const Settings& b) {
  return a.source == b.source && a.target == b.target && a.margin == b.margin &&
         a.text_attr == b.text_attr && a.status_attr == b.status_attr;
}

bool starts_with(const Str& whole, const Str& part) { return whole.view().starts_with(part.view()); }

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  const int n = static_cast<int>(std::min<std::size_t>(size, Settings::kRecordSize));
  const std::vector<std::uint8_t> bytes(data, data + n);  // ends where the file's bytes end

  Settings read;
  read.decode(bytes.data(), n);
  expect(read.source.size() <= Settings::kNameField && read.target.size() <= Settings::kNameField,
         "no name is longer than its field");

  Settings again;
  const Settings::Record record = read.encode();
  again.decode(record.data(), Settings::kRecordSize);
  expect(same(again, read), "the record written back reads the same");

  // The same bytes as a whole record, the rest of it zeros.
  std::vector<std::uint8_t> full(bytes);
  full.resize(Settings::kRecordSize, 0);
  Settings whole;
  whole.decode(full.data(), Settings::kRecordSize);
  expect(starts_with(whole.source, read.source) && starts_with(whole.target, read.target),
         "a short file holds the start of each name");
  const Settings defaults;
  expect(read.margin == (n > 160 ? whole.margin : defaults.margin) &&
             read.text_attr == (n > 161 ? whole.text_attr : defaults.text_attr) &&
             read.status_attr == (n > 162 ? whole.status_attr : defaults.status_attr),
         "a short file keeps the defaults it does not reach");
  return 0;
}
