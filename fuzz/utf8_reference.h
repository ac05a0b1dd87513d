#pragma once
// UTF-8 read by the code ranges its bytes allow, to hold the program's
// table-driven decoder against: a character's bytes are taken one by one as
// long as some character of that length, with those bytes in front, is
// valid (not overlong, no surrogate, at most U+10FFFF). Where that fails,
// the bytes taken so far are one unreadable character (the longest start
// of a valid one, or a single byte that starts none).
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cp437_stand_ins.h"

namespace kal::fuzz {

inline constexpr char32_t kUnreadable = 0xFFFFFFFF;

struct Utf8Char {
  char32_t code;       // kUnreadable for bytes that are no character
  std::size_t length;  // bytes taken
};

// Whether a character of n bytes (2 to 4) may have a code in [lo, hi].
constexpr bool some_valid(char32_t lo, char32_t hi, std::size_t n) {
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  constexpr char32_t kMost[] = {0, 0, 0x7FF, 0xFFFF, 0x10FFFF};
  lo = std::max(lo, kLeast[n]);
  hi = std::min(hi, kMost[n]);
  return lo <= hi && !(lo >= 0xD800 && hi <= 0xDFFF);
}

inline Utf8Char utf8_char_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  std::size_t n = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (n == 0) return {kUnreadable, 1};
  char32_t bits = b & (0x7Fu >> n);
  // The codes of all characters that begin with `have` bytes holding bits.
  auto possible = [&](char32_t v, std::size_t have) {
    std::size_t free = 6 * (n - have);
    return some_valid(v << free, (v << free) | ((char32_t{1} << free) - 1), n);
  };
  if (!possible(bits, 1)) return {kUnreadable, 1};
  for (std::size_t have = 1; have < n; ++have) {
    if (i + have >= s.size()) return {kUnreadable, have};
    auto c = static_cast<unsigned char>(s[i + have]);
    if ((c & 0xC0) != 0x80 || !possible(bits << 6 | (c & 0x3Fu), have + 1)) return {kUnreadable, have};
    bits = bits << 6 | (c & 0x3Fu);
  }
  return {bits, n};
}

// What the program should make of UTF-8: each character's CP437
// form, "?" for each unreadable one, the whole text. False when the
// text holds a combining accent (those change the letter before them, a
// rule this reference leaves to the decoder's own tests).
inline bool reference_cp437(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    Utf8Char c = utf8_char_at(s, i);
    i += c.length;
    if (c.code == kUnreadable) {
      out += '?';
    } else if (c.code >= 0x0300 && c.code <= 0x036F) {
      return false;
    } else {
      out += cp437_for(c.code);
    }
  }
  return true;
}

// Whether the program should read a text as UTF-8: valid up to its end or
// its first Ctrl-Z, with a character beyond ASCII there.
inline bool reference_is_utf8(std::string_view s) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < s.size();) {
    Utf8Char c = utf8_char_at(s, i);
    if (c.code == kUnreadable) return false;
    if (c.code == 0x1A) break;
    beyond_ascii |= c.code >= 0x80;
    i += c.length;
  }
  return beyond_ascii;
}

}  // namespace kal::fuzz
