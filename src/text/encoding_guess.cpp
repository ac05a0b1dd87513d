#include "text/encoding_guess.h"

#include <cstdint>

#include "platform/utf8.h"

namespace kal {

namespace {

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_block(std::uint8_t c) { return c >= 0xB0 && c <= 0xDF; }

// Valid UTF-8 from the window's first byte to its end.
bool is_utf8(std::string_view w, bool at_end) {
  Utf8Decoder d;
  char32_t code;
  for (char c : w) {
    Utf8Decoder::Step s = d.feed(static_cast<std::uint8_t>(c), code);
    if (s == Utf8Decoder::Step::broken || s == Utf8Decoder::Step::invalid) return false;
  }
  return !(at_end && d.pending());
}

// The vote of the bytes above 127. Windows-1252 leaves 81, 8D, 8F, 90 and
// 9D unused: one of them is CP437 at once. Else each byte may vote for
// either side, by what stands around it: a Windows-1252 letter (C0-FF,
// but for × ÷ and the PC's ß at E1) beside an ASCII letter, its low and
// high quotes before and after a word, its dashes between blanks; a PC
// letter (80-A5, E1) beside an ASCII letter, a PC frame piece (B0-DF)
// beside another. Windows-1252 must win; a tie is CP437.
Encoding vote(std::string_view w, char before) {
  long windows = 0, pc = 0;
  const std::size_t n = w.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(w[i]);
    if (b < 0x80) continue;
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return Encoding::cp437;
    const auto prev = static_cast<std::uint8_t>(i > 0 ? w[i - 1] : before);
    const auto next = static_cast<std::uint8_t>(i + 1 < n ? w[i + 1] : 0);
    const bool by_letter = is_letter(prev) || is_letter(next);
    if ((b >= 0xC0 && b != 0xD7 && b != 0xE1 && b != 0xF7 && by_letter) ||
        ((b == 0x84 || b == 0x93) && is_letter(next)) || (b == 0x94 && is_letter(prev)) ||
        ((b == 0x96 || b == 0x97) && prev == ' ' && next == ' '))
      ++windows;
    if (((b <= 0xA5 || b == 0xE1) && by_letter) || (is_block(b) && (is_block(prev) || is_block(next)))) ++pc;
  }
  return windows > pc ? Encoding::windows1252 : Encoding::cp437;
}

}  // namespace

std::optional<ByteOrderMark> byte_order_mark(std::string_view start) {
  if (start.starts_with(kUtf8Bom)) return ByteOrderMark{Encoding::utf8, kUtf8Bom.size()};
  if (start.starts_with("\xFF\xFE")) return ByteOrderMark{Encoding::utf16le, 2};
  if (start.starts_with("\xFE\xFF")) return ByteOrderMark{Encoding::utf16be, 2};
  return std::nullopt;
}

Encoding guess_encoding(std::string_view window, char before, bool at_end) {
  if (is_utf8(window, at_end)) return Encoding::utf8;
  return vote(window, before);
}

}  // namespace kal
