#pragma once
// Characters of a Unicode text as code page 437 shows them: each one its
// CP437 code where it has one, else a readable stand-in ("..." for the
// ellipsis, '"' for the German quotes, "EUR", the plain letter for one with
// an accent CP437 lacks), else "?". The texts people give the program and
// the keys typed in a terminal share this one table.
#include <cstdint>
#include <string_view>

namespace kal {

// The CP437 form of one character: its code, or the stand-in (at most four
// characters), or "?". Empty for a combining accent (see below) and for the
// characters that show nothing (the byte order mark, a soft hyphen).
std::string_view cp437_for(char32_t u);

// A combining accent changes the letter before it.
constexpr bool is_combining(char32_t u) { return u >= 0x0300 && u <= 0x036F; }

// The letter with the accent, where CP437 has the pair as one character;
// any other accent is dropped and the letter stays as it was.
std::uint8_t with_accent(std::uint8_t letter, char32_t mark);

}  // namespace kal
