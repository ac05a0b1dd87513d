#pragma once
// The PC's own vocabulary, in one place: the codes of its keys, its
// colours and the text attributes the program calls by name, and the
// glyphs of code page 437 that draw its frames and marks. Glyphs are
// written as the characters they are and turned into their CP437 codes
// while compiling.
#include <cstdint>

#include "platform/cp437.h"

namespace kal {

// The CP437 code of a character the PC shows; one without a code is a
// compile error.
consteval char cp437(char32_t u) {
  int code = unicode_to_cp437(u);
  if (code < 0) throw "character without a code page 437 code";
  return static_cast<char>(code);
}

// Ordinary keys: the character the key gives.
namespace key {
inline constexpr std::uint8_t kCtrlG = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlY = 25;
inline constexpr std::uint8_t kEscape = 27;
}  // namespace key

// Extended keys: the scan code that follows the 0.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kShiftF3 = 86;
inline constexpr std::uint8_t kCtrlF10 = 103;

constexpr bool is_arrow(std::uint8_t s) { return s == kUp || s == kLeft || s == kRight || s == kDown; }
}  // namespace scan

// The sixteen colours of the text screen; the first eight are also the
// backgrounds.
namespace colour {
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kMagenta = 5;
inline constexpr std::uint8_t kBrown = 6;
inline constexpr std::uint8_t kLightGrey = 7;
inline constexpr std::uint8_t kDarkGrey = 8;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;
}  // namespace colour

// Text attributes: foreground in bits 0-3, background in 4-6, blink in 7.
namespace attr {
constexpr std::uint8_t of(std::uint8_t fg, std::uint8_t bg, bool blink = false) {
  return static_cast<std::uint8_t>((blink ? 0x80 : 0) | (bg & 7) << 4 | (fg & 15));
}
inline constexpr std::uint8_t kBackgroundBits = 0x70;
inline constexpr std::uint8_t kNormal = 0x07;       // light grey on black
inline constexpr std::uint8_t kYellow = 0x0E;       // yellow on black
inline constexpr std::uint8_t kWhite = 0x0F;        // white on black
inline constexpr std::uint8_t kBlackOnGrey = 0x70;  // the bars, titles and status lines
}  // namespace attr

// Frames and marks.
namespace glyph {
inline constexpr char kDoubleHorizontal = cp437(U'═');
inline constexpr char kDoubleVertical = cp437(U'║');
inline constexpr char kDoubleTopLeft = cp437(U'╔');
inline constexpr char kDoubleTopRight = cp437(U'╗');
inline constexpr char kDoubleBottomLeft = cp437(U'╚');
inline constexpr char kDoubleBottomRight = cp437(U'╝');
inline constexpr char kHorizontal = cp437(U'─');
inline constexpr char kVertical = cp437(U'│');
inline constexpr char kTopLeft = cp437(U'┌');
inline constexpr char kTopRight = cp437(U'┐');
inline constexpr char kBottomLeft = cp437(U'└');
inline constexpr char kBottomRight = cp437(U'┘');
inline constexpr char kFullBlock = cp437(U'█');
inline constexpr char kSquare = cp437(U'■');
inline constexpr char kPointerLeft = cp437(U'◄');
inline constexpr char kPointerRight = cp437(U'►');
}  // namespace glyph

}  // namespace kal
