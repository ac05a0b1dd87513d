#pragma once
// Which encoding a text is in, told from its bytes when the user did not
// say: a byte order mark decides; else valid UTF-8 is UTF-8; else the
// bytes above 127 vote between Windows-1252 and CP437. ASCII reads the
// same in all three, so the look starts at the first byte beyond ASCII and
// takes the 64 KB from there: one pass over the text serves, a pipe too.
#include <cstddef>
#include <optional>
#include <string_view>

#include "text/text_encoding.h"

namespace kal {

inline constexpr std::size_t kGuessWindow = 64 * 1024;

struct ByteOrderMark {
  Encoding kind;  // utf8, utf16le or utf16be
  std::size_t length;
};

// The mark at the start of a text (start holds its first three bytes, or
// the whole text when it is shorter); nothing when there is none.
std::optional<ByteOrderMark> byte_order_mark(std::string_view start);

// UTF-8, Windows-1252 or CP437 for a text without a byte order mark, from
// the window that starts at its first byte beyond ASCII and ends 64 KB
// later or at the text's end. before: the byte in front of the window (0
// at the start). at_end: the window ends with the text, so a character cut
// off there is no UTF-8.
Encoding guess_encoding(std::string_view window, char before, bool at_end);

}  // namespace kal
