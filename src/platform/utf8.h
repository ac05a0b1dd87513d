#pragma once
// UTF-8, the host's text, to and from code points: the terminal, host file
// names and the manual's source all meet CP437 through these two.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace kal {

// Appends the UTF-8 form of a code point.
inline void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// One character of UTF-8 at s[i]: its code and length, or length 0 when
// the bytes there are no whole UTF-8 character.
inline std::pair<char32_t, std::size_t> next_utf8(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  std::size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
  if (extra == 9 || i + extra >= s.size()) return {0, 0};
  char32_t u = b & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return {0, 0};
    u = (u << 6) | (c & 0x3F);
  }
  return {u, extra + 1};
}

}  // namespace kal
