#pragma once
// Upper-casing with the German umlauts, the thousands format, hexadecimal
// digits, filling, aligning and blank removal: pure functions.
#include <cstdint>
#include <optional>

#include "platform/dos_string.h"

namespace kal {

std::uint8_t upcase(std::uint8_t c);  // a-z and ä ö ü
Str upcase(const Str& s);
Str ascii_upcase(const Str& s);       // a-z only
Str format_long(std::int32_t v);      // 1.000.000; below 1000 right-aligned in 3
Str format_bytes(std::int64_t v);     // the same for figures that may pass 32 bits
Str format_int(std::int16_t v);
Str decimal(std::int64_t v);          // plain decimal, no blanks
Str remove_blanks(const Str& s);
Str remove_leading_blanks(const Str& s);
Str hex_digits(std::uint32_t v, int width);
Str right_align(const Str& s, int width);
Str pad_right(const Str& s, int width);

// A number as the user or a checksum file writes it: leading blanks, an
// optional sign, decimal digits or "$" and hex digits, nothing after them.
// Nothing when the text is no such number or a decimal value passes
// 2^31 - 1. Hexadecimal may use all 32 bits (the checksum file's values);
// with hex_full_32 false it is held to 2^31 - 1 as well (typed numbers).
std::optional<std::int32_t> parse_number(const Str& s, bool hex_full_32 = true);

}  // namespace kal
