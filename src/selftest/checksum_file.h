#pragma once
// What the checksum file holds, shared by the self-test and the maker: the
// fixed addend, the DOS date and time stamp, the four lines as text, and how
// the self-test reads them back. The maker (a host tool) uses only the
// header-only parts, so both sides agree by construction.
#include <cstdint>
#include <string>

#include "platform/dos/stamps.h"
#include "platform/dos_string.h"

namespace kal {

// Added to the byte sum of the program file before it is stored.
inline constexpr std::uint32_t kFixedAddend = 0x4B414C56u;

// Line 1 for a program file whose bytes sum to byte_sum (block_sum.h).
inline constexpr std::uint32_t stored_sum(std::uint32_t byte_sum) { return byte_sum + kFixedAddend; }

// The four values, in the order of the file's lines.
struct ChecksumValues {
  std::uint32_t sum = 0;          // file byte sum + kFixedAddend
  std::int32_t length = 0;        // program length
  // The program file's date, packed, in universal time: a program made in
  // one time zone passes its self-test in another and in either season.
  std::uint32_t stamp = 0;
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
