// A pager file read back (--show, --extract), on any bytes and in each of
// its forms (the seeds hold a plain, a long, an EXE and a packed one):
// nothing is read past the file (AddressSanitizer sees its exact end); a
// file read whole gives its plain form as the stub, the records and the
// ESC, rebuilt byte for byte from what the reader gave, and a plain file
// is that whole; behind a shipped stub, a file refused as cut has no ESC
// where a record would begin, one refused as damaged holds a byte the
// writer never leaves or bytes after its end.
//
// Input: a first byte; with its high bit set, the rest follows one of the
// shipped stubs (tests/fixtures/stubs, the low three bits choose), as the
// reader only gets past a stub it knows; else the input is the file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/pager_file_reader.h"
#include "fuzz_check.h"

namespace kal::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::vector<Bytes>& stubs() {
  static const std::vector<Bytes> all = [] {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(KALVISTO_FIXTURES "/stubs"))
      if (e.path().extension() == ".com") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> v;
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      v.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    expect(!v.empty(), "the shipped stubs are there");
    return v;
  }();
  return all;
}

// True when an ESC begins a record somewhere after the stub.
bool has_end_mark(const Bytes& f, std::size_t first) {
  for (std::size_t at = first; at < f.size(); at += kRecordLength)
    if (f[at] == 27) return true;
  return false;
}

bool has_foreign_byte(const Bytes& f, std::size_t first) {
  for (std::size_t at = first; at < f.size(); ++at) {
    const bool starts_record = (at - first) % kRecordLength == 0;
    if (f[at] != 0 && f[at] < 32 && !(f[at] == 27 && starts_record)) return true;
  }
  return false;
}

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  if (size == 0) return 0;
  Bytes file;
  std::size_t stub_length = 0;
  if (data[0] & 0x80) {
    const Bytes& stub = stubs()[(data[0] & 7) % stubs().size()];
    file = stub;
    stub_length = stub.size();
  }
  file.insert(file.end(), data + 1, data + size);
  const Bytes given = file;

  PagerReading r = read_pager_file(std::move(file));
  if (r.fault == PagerFault::none) {
    const PagerFile& f = r.file;
    Bytes rebuilt(f.bytes.begin(), f.bytes.begin() + static_cast<long>(f.first));
    expect(rebuilt.size() >= 96, "a stub holds the note's room");
    expect(rebuilt[8] == f.text_attr && rebuilt[9] == f.status_attr, "the colours are bytes 8 and 9");
    expect(f.note.size() <= 64, "the note keeps to its room");
    for (std::size_t i = 0; i < f.note.size(); ++i) expect(f.note[i] == rebuilt[32 + i] && f.note[i] != 0, "the note");
    expect(f.note.size() == 64 || rebuilt[32 + f.note.size()] == 0, "the note ends at its first zero");
    for (std::size_t i = 0; i < f.count; ++i) {
      const std::uint8_t* rec = f.record(i);
      for (int k = 0; k < kRecordLength; ++k) expect(rec[k] == 0 || rec[k] >= 32, "no control code in a record");
      rebuilt.insert(rebuilt.end(), rec, rec + kRecordLength);
    }
    rebuilt.push_back(27);
    const Bytes plain(f.bytes.begin(), f.bytes.begin() + static_cast<long>(rebuilt.size()));
    expect(rebuilt == plain, "stub, records and ESC are the plain form");
    if (f.form == PagerFileForm::plain) expect(rebuilt == given, "the plain form is the whole file");
    if (f.form == PagerFileForm::plain || f.form == PagerFileForm::long_form)
      expect(f.bytes.size() == rebuilt.size(), "nothing follows the ESC");
    if (stub_length) expect(f.first == stub_length, "the records follow the stub");
  } else if (stub_length) {
    // Past a stub the reader knows, only the text can be at fault.
    if (r.fault == PagerFault::cut) expect(!has_end_mark(given, stub_length), "cut: no ESC begins a record");
    expect(r.fault != PagerFault::foreign, "a known stub is no foreign file");
    if (r.fault == PagerFault::damaged) {
      std::size_t end = stub_length;
      while (end < given.size() && given[end] != 27) end += kRecordLength;
      expect(has_foreign_byte(given, stub_length) || (end < given.size() && end + 1 != given.size()),
             "damaged: a byte the writer never leaves, or bytes after the end");
    }
  }
  return 0;
}
