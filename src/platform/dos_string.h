#pragma once
// The program's string: code page 437 bytes, at most 255 of them.
// Every concatenation keeps the first 255 characters, as the program's
// messages and names rely on. A string literal is turned from UTF-8 into
// CP437 at compile time, so sources can say "Überschreiben" readably.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace kal {

class Str {
 public:
  static constexpr std::size_t kMax = 255;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr Str() = default;

  // A literal in the source: UTF-8, converted to CP437 while compiling.
  // A character without a CP437 code is a compile error.
  template <std::size_t N>
  consteval Str(const char (&lit)[N]) {  // NOLINT: implicit on purpose
    std::size_t i = 0;
    while (i + 1 < N && lit[i] != '\0') {
      const Utf8Read r = read_utf8(lit + i, N - 1 - i);
      if (r.kind != Utf8Read::Kind::whole) throw "invalid UTF-8 in a program text";
      i += r.length;
      int code = unicode_to_cp437(r.code);
      if (code < 0) throw "character without a code page 437 code";
      if (len_ < kMax) buf_[len_++] = static_cast<char>(code);
    }
  }

  // Raw CP437 bytes from elsewhere (files, the host, the keyboard).
  constexpr explicit Str(std::string_view raw) {
    len_ = static_cast<std::uint8_t>(std::min(raw.size(), kMax));
    for (std::size_t i = 0; i < len_; ++i) buf_[i] = raw[i];
  }
  static constexpr Str of(char c, std::size_t count = 1) {
    Str s;
    s.len_ = static_cast<std::uint8_t>(std::min(count, kMax));
    for (std::size_t i = 0; i < s.len_; ++i) s.buf_[i] = c;
    return s;
  }
  static constexpr Str blanks(std::size_t count) { return of(' ', count); }

  constexpr std::size_t size() const { return len_; }
  constexpr std::size_t length() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  constexpr std::uint8_t operator[](std::size_t i) const {
    return static_cast<std::uint8_t>(buf_[i]);
  }
  constexpr char& at(std::size_t i) { return buf_[i]; }
  constexpr const char* data() const { return buf_.data(); }
  constexpr std::string_view view() const { return {buf_.data(), len_}; }
  std::string str() const { return std::string(view()); }

  constexpr Str& operator+=(const Str& o) {
    std::size_t n = std::min<std::size_t>(o.len_, kMax - len_);
    for (std::size_t i = 0; i < n; ++i) buf_[len_ + i] = o.buf_[i];
    len_ = static_cast<std::uint8_t>(len_ + n);
    return *this;
  }
  // Raw bytes, as many as still fit.
  constexpr Str& append(const char* p, std::size_t n) {
    n = std::min<std::size_t>(n, kMax - len_);
    for (std::size_t i = 0; i < n; ++i) buf_[len_ + i] = p[i];
    len_ = static_cast<std::uint8_t>(len_ + n);
    return *this;
  }
  constexpr Str& operator+=(char c) {
    if (len_ < kMax) buf_[len_++] = c;
    return *this;
  }
  friend constexpr Str operator+(Str a, const Str& b) { return a += b; }
  friend constexpr Str operator+(Str a, char c) { return a += c; }
  friend constexpr Str operator+(char c, const Str& b) { return of(c) + b; }

  constexpr bool operator==(const Str& o) const { return view() == o.view(); }

  // 0-based positions throughout; callers translate the 1-based DOS rules.
  constexpr Str substr(std::size_t pos, std::size_t n = npos) const {
    if (pos >= len_) return {};
    return Str(view().substr(pos, n));
  }
  constexpr std::size_t find(char c, std::size_t from = 0) const {
    auto p = view().find(c, from);
    return p == std::string_view::npos ? npos : p;
  }
  constexpr std::size_t find(std::string_view s, std::size_t from = 0) const {
    auto p = view().find(s, from);
    return p == std::string_view::npos ? npos : p;
  }
  constexpr void resize(std::size_t n, char fill = ' ') {
    n = std::min(n, kMax);
    for (std::size_t i = len_; i < n; ++i) buf_[i] = fill;
    len_ = static_cast<std::uint8_t>(n);
  }
  constexpr void erase(std::size_t pos, std::size_t n = 1) {
    if (pos >= len_) return;
    n = std::min<std::size_t>(n, len_ - pos);
    for (std::size_t i = pos; i + n < len_; ++i) buf_[i] = buf_[i + n];
    len_ = static_cast<std::uint8_t>(len_ - n);
  }
  // Inserts at pos; whatever would pass 255 characters is lost.
  constexpr void insert(std::size_t pos, const Str& s) {
    if (pos > len_) pos = len_;
    Str out = substr(0, pos);
    out += s;
    out += substr(pos);
    *this = out;
  }

 private:
  std::array<char, kMax> buf_{};
  std::uint8_t len_ = 0;
};

}  // namespace kal
