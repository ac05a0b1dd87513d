#include "selftest/checksum_file.h"

#include "errors/error_box.h"
#include "platform/pc.h"
#include "util/format.h"

namespace kal {

std::int32_t checksum_line_value(const Str& line) {
  // The number format of the file is the one typed numbers use, with
  // hexadecimal allowed all 32 bits; a malformed line counts as 0.
  return parse_number(line, true).value_or(0);
}

bool read_checksum_file(const Str& path, ChecksumValues& values) {
  Dos& dos = pc().dos;
  // Only a regular file is read: a FIFO or a device in its place would make
  // the start-up wait forever, so it counts as a file that does not open.
  SearchRec entry;
  if (dos.find_first(path, kAttrAny, entry) != 0 ||
      (entry.attr & (kAttrSystem | kAttrVolume | kAttrDirectory)) != 0)
    return false;

  DosFile file;
  dos.bind(file, path);
  dos.open_text(file);
  if (dos.io_result() != 0) return false;

  // A failed read leaves its code in the I/O result, fetched once after the
  // close; a line that was not read is empty and converts to 0.
  std::int32_t v[4];
  for (auto& x : v) x = dos.peek_io_result() != 0 ? 0 : checksum_line_value(dos.read_line(file));
  dos.close(file);
  if (dos.io_result() != 0) operator_error_box(15);

  values.sum = static_cast<std::uint32_t>(v[0]);
  values.length = v[1];
  values.stamp = static_cast<std::uint32_t>(v[2]);
  values.overlay_length = v[3];
  return true;
}

}  // namespace kal
