#pragma once
// Linux texts are UTF-8; the program's are CP437. A source text that is
// UTF-8 is told apart from a CP437 one by looking at it whole first, and
// its characters are then turned into their CP437 codes as it is read.
#include <cstdint>
#include <string_view>

#include "platform/dos_string.h"

namespace kal {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Looks at a text piece by piece, up to its end or its first Ctrl-Z (the
// text ends there). A text is read as UTF-8 when it is valid UTF-8 up to
// there and holds a character beyond ASCII; pure ASCII reads the same
// either way, and a CP437 text with umlauts is no valid UTF-8.
class Utf8Check {
 public:
  // False once the answer is known (invalid, or a Ctrl-Z reached).
  bool feed(std::string_view bytes);
  // The text has ended: an unfinished character is invalid.
  bool is_utf8() const { return valid_ && beyond_ascii_ && pending_ == 0; }

 private:
  bool valid_ = true;
  bool beyond_ascii_ = false;
  bool ended_ = false;
  int pending_ = 0;          // continuation bytes still to come
  std::uint8_t lo_ = 0x80;   // range of the next continuation byte
  std::uint8_t hi_ = 0xBF;
};

// Turns UTF-8 into CP437, a line at a time. Each character becomes its
// CP437 code; one without a code gets a readable stand-in ("..." for the
// ellipsis, '"' for the German quotes, the plain letter for one with an
// accent CP437 lacks), else '?'. Bytes that are no UTF-8 become '?' each.
class Utf8ToCp437 {
 public:
  // Appends the CP437 form of bytes to line, which keeps 255 characters.
  // A character may be split between two calls.
  void decode(std::string_view bytes, Str& line);
  // The line has ended: a character left unfinished becomes '?'.
  void end_line(Str& line);

 private:
  void put(char32_t u, Str& line);
  char32_t code_ = 0;
  int pending_ = 0;
  std::uint8_t lo_ = 0x80, hi_ = 0xBF;
};

// The CP437 form of one character: its code, or the stand-in (at most a
// few characters), or "?". A combining accent after a letter is handled by
// Utf8ToCp437, which sees the letter.
std::string_view cp437_for(char32_t u);

}  // namespace kal
