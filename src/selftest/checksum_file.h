#pragma once
// What the checksum file holds, shared by the self-test and the maker: the
// fixed addend, the DOS date and time stamp, the four lines as text, and how
// the self-test reads them back. The maker (a host tool) uses only the
// header-only parts, so both sides agree by construction.
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dos_string.h"

namespace kal {

// Added to the byte sum of the program file before it is stored.
inline constexpr std::uint32_t kFixedAddend = 0x4B414C56u;

// A date and time packed as DOS stamps them: the date in the upper 16 bits
// ((year - 1980) * 512 + month * 32 + day), the time in the lower 16 bits
// (hour * 2048 + minute * 32 + seconds / 2).
constexpr std::uint32_t pack_dos_stamp(int year, int month, int day, int hour, int minute,
                                       int second) {
  auto date = static_cast<std::uint32_t>((year - 1980) * 512 + month * 32 + day) & 0xFFFFu;
  auto time = static_cast<std::uint32_t>(hour * 2048 + minute * 32 + second / 2) & 0xFFFFu;
  return date << 16 | time;
}

// A host time as DOS would stamp a file with it, in local time. DOS stamps
// cannot hold years before 1980 or after 2107; such times are held to the
// nearest stamp DOS can hold.
inline std::uint32_t dos_stamp_of(std::time_t t) {
  const std::tm* tm = std::localtime(&t);
  if (!tm) return pack_dos_stamp(1980, 1, 1, 0, 0, 0);
  int year = tm->tm_year + 1900;
  if (year < 1980) return pack_dos_stamp(1980, 1, 1, 0, 0, 0);
  if (year > 2107) return pack_dos_stamp(2107, 12, 31, 23, 59, 58);
  return pack_dos_stamp(year, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min,
                        tm->tm_sec > 59 ? 59 : tm->tm_sec);
}

// The four values, in the order of the file's lines.
struct ChecksumValues {
  std::uint32_t sum = 0;          // file byte sum + kFixedAddend
  std::int32_t length = 0;        // program length
  std::uint32_t stamp = 0;        // packed date and time of the program file
  std::int32_t overlay_length = 0;  // 10 or less: no overlay file
};

// One line as the self-test reads it back: a 32-bit pattern of 2^31 or more
// is written as hexadecimal ("$80000000") or as the negative number with the
// same bits. The maker writes negative numbers, except for the one pattern
// (-2^31) whose magnitude a decimal line cannot hold.
inline std::string checksum_line(std::uint32_t bits) {
  if (bits == 0x80000000u) return "$80000000";
  std::string line;
  if (bits & 0x80000000u) {
    line = '-';
    bits = 0u - bits;
  }
  return line + std::to_string(bits);
}

// The whole file as the maker writes it: a DOS text file, CR LF line ends.
inline std::string checksum_file_text(const ChecksumValues& v) {
  std::string t;
  for (std::uint32_t bits : {v.sum, static_cast<std::uint32_t>(v.length), v.stamp,
                             static_cast<std::uint32_t>(v.overlay_length)}) {
    t += checksum_line(bits);
    t += "\r\n";
  }
  return t;
}

// One line of the checksum file as a number: leading blanks, an optional
// sign, decimal digits or "$" and hex digits. Anything else, a missing
// line or a decimal value above 2^31 - 1 reads as 0, never as an error.
std::int32_t checksum_line_value(const Str& line);

// Reads the four lines of an opened-to-be checksum file. False when the
// file does not open. A failed read or close shows the operator error box
// (message 15) and the values read so far stand, the rest being 0.
bool read_checksum_file(const Str& path, ChecksumValues& values);

}  // namespace kal
