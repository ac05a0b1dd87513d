/*
 * Converts, aligns and trims strings and numbers. Each function works on its arguments alone and
 * returns a new value. The narrower number formats hand their value to format_long(), and letters
 * and digits are compared by code, so the locale has no influence.
 */
#include "util/format.h"

#include <cstdlib>

namespace kal {

std::uint8_t upcase(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 32);
  // The umlauts need a table because their capitals lie at no fixed distance: 132 to 142 is 10,
  // 148 to 153 is 5.
  switch (c) {
    case 132: return 142;  // ä
    case 148: return 153;  // ö
    case 129: return 154;  // ü
    default: return c;
  }
}

Str upcase(const Str& s) {
  Str r = s;
  for (std::size_t i = 0; i < r.size(); ++i) r.at(i) = static_cast<char>(upcase(r[i]));
  return r;
}

Str ascii_upcase(const Str& s) {
  Str r = s;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (r[i] >= 'a' && r[i] <= 'z') r.at(i) = static_cast<char>(r[i] - 32);
  return r;
}

Str decimal(std::int64_t v) { return Str(std::to_string(v)); }

Str format_long(std::int32_t v) {
  if (v < 1000) {
    Str d = decimal(v);  // a longer number takes the room it needs
    // right_align() cuts what is too long, so it is called only for shorter numbers: 7 becomes two
    // blanks and "7".
    return d.size() >= 3 ? d : right_align(d, 3);
  }
  // Groups of three digits, most significant first; the first loses its zeros.
  std::string digits = std::to_string(v);
  std::string out;
  std::size_t lead = digits.size() % 3;
  // A full first group must count as 3, or the result would start with a dot: 100000 gives
  // "100.000", while 1234567 has a lead of 1 and gives "1.234.567".
  if (lead == 0) lead = 3;
  out = digits.substr(0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out += '.';
    out.append(digits, i, 3);
  }
  return Str(out);
}

Str format_bytes(std::int64_t v) {
  // Within this range the cast loses nothing, and small values get the same padding as in
  // format_long().
  if (v >= INT32_MIN && v <= INT32_MAX) return format_long(static_cast<std::int32_t>(v));
  std::string digits = decimal(v).str(), out;
  std::size_t lead = digits.size() % 3 ? digits.size() % 3 : 3;
  out = digits.substr(0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out += '.';
    out.append(digits, i, 3);
  }
  return Str(out);
}

Str format_int(std::int16_t v) { return format_long(v); }

Str remove_blanks(const Str& s) {
  Str r;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != ' ') r += static_cast<char>(s[i]);
  return r;
}

Str remove_leading_blanks(const Str& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

Str hex_digits(std::uint32_t v, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (width <= 0) return {};
  Str r = Str::of('0', static_cast<std::size_t>(width));
  // Fills from the right, so 0x1A2 gives "01A2" in width 4 and "A2" in width 2. Shifting a 32-bit
  // value by 32 is undefined, so the loop stops there and further places keep their "0".
  for (int pos = width - 1, shift = 0; pos >= 0 && shift < 32; --pos, shift += 4)
    r.at(static_cast<std::size_t>(pos)) = kDigits[(v >> shift) & 15];
  return r;
}

Str right_align(const Str& s, int width) {
  if (width < 0) width = 0;
  auto w = static_cast<std::size_t>(width);
  // Too long a text keeps its left end: "12345" in width 3 is "123".
  if (s.size() >= w) return s.substr(0, w);
  return Str::blanks(w - s.size()) + s;
}

Str pad_right(const Str& s, int width) {
  Str r = s;
  if (width > 0 && r.size() < static_cast<std::size_t>(width)) r.resize(static_cast<std::size_t>(width));
  return r;
}

std::optional<std::int32_t> parse_number(const Str& s, bool hex_full_32) {
  std::size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= n) return std::nullopt;
  std::uint64_t value = 0;
  if (s[i] == '$') {
    ++i;
    if (i >= n) return std::nullopt;
    for (; i < n; ++i) {
      int d;
      std::uint8_t c = s[i];
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else return std::nullopt;
      value = (value << 4) | static_cast<std::uint64_t>(d);
      // Tested after each digit, so value stays within 32 bits before the next shift and the
      // 64-bit sum cannot overflow.
      if (value > (hex_full_32 ? 0xFFFFFFFFull : 0x7FFFFFFFull)) return std::nullopt;
    }
  } else {
    for (; i < n; ++i) {
      std::uint8_t c = s[i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      if (value > 0x7FFFFFFFull) return std::nullopt;
    }
  }
  auto bits = static_cast<std::uint32_t>(value);
  // Negated as unsigned, where wrapping is defined: 5 becomes 0xFFFFFFFB, which reads as -5.
  // Without a sign, "$FFFFFFFF" comes out as -1.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

}  // namespace kal
