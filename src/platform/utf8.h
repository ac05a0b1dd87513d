#pragma once
// UTF-8, the host's text, to and from code points, strictly: no overlong
// form, no surrogate, nothing past U+10FFFF. The one decoder of the
// program: the program's own texts while compiling, host file names, the
// texts people give it, the keys typed in a terminal and what a started
// program writes are all read here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kal {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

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

// What a byte asks of the bytes after it when it starts a character: how
// many, the range of the first of them (which rules out the overlong
// forms, the surrogates and the codes past U+10FFFF) and its own bits of
// the code. count 0: the byte starts no character of more than one byte.
struct Utf8Lead {
  std::uint8_t count, lo, hi, bits;
};

constexpr Utf8Lead utf8_lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF, static_cast<std::uint8_t>(b & 0x1F)};
  if (b == 0xE0) return {2, 0xA0, 0xBF, 0};
  if (b == 0xED) return {2, 0x80, 0x9F, 0xD};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF, static_cast<std::uint8_t>(b & 0x0F)};
  if (b == 0xF0) return {3, 0x90, 0xBF, 0};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF, static_cast<std::uint8_t>(b & 0x07)};
  if (b == 0xF4) return {3, 0x80, 0x8F, 4};
  return {0, 0, 0, 0};
}

inline constexpr std::array<Utf8Lead, 256> kUtf8Leads = [] {
  std::array<Utf8Lead, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = utf8_lead_of(static_cast<std::uint8_t>(b));
  return t;
}();

// One character from the bytes at hand (p[0, n), n at least 1): the one
// reading of UTF-8 that every other reads through.
struct Utf8Read {
  enum class Kind : std::uint8_t {
    whole,   // code is the character, of length bytes
    broken,  // the length bytes in front are no character: one unreadable
             // one; the byte after them starts afresh
    cut,     // the bytes end inside a character begun well: the rest of
             // it may come with the next bytes
  };
  Kind kind;
  std::uint8_t length;
  char32_t code;
};

constexpr Utf8Read read_utf8(const char* p, std::size_t n) {
  const auto b = static_cast<std::uint8_t>(p[0]);
  if (b < 0x80) return {Utf8Read::Kind::whole, 1, b};
  // Two bytes, the most of most texts beyond ASCII, without the table.
  if (b >= 0xC2 && b <= 0xDF && n >= 2) {
    const auto c = static_cast<std::uint8_t>(p[1]);
    if ((c & 0xC0) != 0x80) return {Utf8Read::Kind::broken, 1, 0};
    return {Utf8Read::Kind::whole, 2, static_cast<char32_t>((b & 0x1Fu) << 6 | (c & 0x3Fu))};
  }
  const Utf8Lead l = kUtf8Leads[b];
  if (l.count == 0) return {Utf8Read::Kind::broken, 1, 0};
  char32_t u = l.bits;
  std::uint8_t lo = l.lo, hi = l.hi;
  for (std::uint8_t k = 1; k <= l.count; ++k) {
    if (k == n) return {Utf8Read::Kind::cut, k, 0};
    const auto c = static_cast<std::uint8_t>(p[k]);
    if (c < lo || c > hi) return {Utf8Read::Kind::broken, k, 0};
    u = u << 6 | (c & 0x3Fu);
    lo = 0x80;
    hi = 0xBF;
  }
  return {Utf8Read::Kind::whole, static_cast<std::uint8_t>(l.count + 1), u};
}

// One character of UTF-8 at s[i]: its code and length, or length 0 when
// the bytes there are no whole UTF-8 character.
constexpr std::pair<char32_t, std::size_t> next_utf8(std::string_view s, std::size_t i) {
  const Utf8Read r = read_utf8(s.data() + i, s.size() - i);
  if (r.kind != Utf8Read::Kind::whole) return {0, 0};
  return {r.code, r.length};
}

// The characters of a text, as the terminal counts its columns: each
// unreadable piece counts one.
constexpr std::size_t utf8_characters(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) i += read_utf8(s.data() + i, s.size() - i).length;
  return count;
}

// UTF-8 a byte at a time, for bytes that come in pieces (a file's reads,
// the terminal's input, a started program's output): the same reading as
// read_utf8(), with what came so far kept between the pieces.
class Utf8Decoder {
 public:
  enum class Step {
    done,    // code holds a whole character
    more,    // the character goes on in the next byte
    broken,  // the character begun before broke off here: it is unreadable,
             // and this byte is to be given again, as the start of a new one
    invalid, // this byte starts no character: it is unreadable by itself
  };

  constexpr Step feed(std::uint8_t b, char32_t& code) {
    if (left_ > 0) {
      if (b < lo_ || b > hi_) {
        left_ = 0;
        return Step::broken;
      }
      code_ = code_ << 6 | (b & 0x3Fu);
      lo_ = 0x80;
      hi_ = 0xBF;
      if (--left_ > 0) return Step::more;
      code = code_;
      return Step::done;
    }
    if (b < 0x80) {
      code = b;
      return Step::done;
    }
    const Utf8Lead l = kUtf8Leads[b];
    if (l.count == 0) return Step::invalid;
    left_ = l.count;
    lo_ = l.lo;
    hi_ = l.hi;
    code_ = l.bits;
    return Step::more;
  }
  // A character is begun and not yet whole.
  constexpr bool pending() const { return left_ > 0; }
  constexpr void reset() { left_ = 0; }

 private:
  char32_t code_ = 0;
  int left_ = 0;
  std::uint8_t lo_ = 0x80, hi_ = 0xBF;
};

}  // namespace kal
