#include "text/record_layout.h"

#include <algorithm>
#include <cstring>

#include "text/columns.h"

namespace kal {

namespace {

// One record: indent blanks, the piece, blanks to 80.
void put_record(RecordSink& out, std::size_t indent, const char* piece, std::size_t n) {
  std::uint8_t* r = out.next_record();
  std::memset(r, ' ', kRecordLength);
  std::memcpy(r + indent, piece, n);
}

}  // namespace

RecordLayout::RecordLayout(int margin) : margin_(std::clamp(margin, 0, kRecordLength - 1)) {}

std::size_t RecordLayout::add(std::string_view line, bool controls, RecordSink& out) {
  const std::string_view c = line_columns(line, controls, cells_);
  std::size_t length = c.size();
  while (length > 0 && c[length - 1] == ' ') --length;
  const auto margin = static_cast<std::size_t>(margin_);
  const std::size_t room = kRecordLength - margin;
  if (length <= room) {
    put_record(out, margin, c.data(), length);
    return 1;
  }
  ++reshaped_;
  if (length <= static_cast<std::size_t>(kRecordLength)) {
    put_record(out, kRecordLength - length, c.data(), length);
    return 1;
  }
  std::size_t records = 0;
  std::size_t pos = 0;
  while (pos < length) {
    std::size_t take = length - pos;
    if (take > room) {
      // The longest piece followed by a blank; it must hold a character.
      take = room;
      while (take > 0 && c[pos + take] != ' ') --take;
      std::size_t first = pos;
      while (c[first] == ' ') ++first;  // there is one before length
      if (take == 0 || first >= pos + take) take = room;
    }
    put_record(out, margin, c.data() + pos, take);
    ++records;
    pos += take;
    while (pos < length && c[pos] == ' ') ++pos;
  }
  return records;
}

}  // namespace kal
