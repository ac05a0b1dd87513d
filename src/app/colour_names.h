#pragma once
// A colour as a script writes it on the command line: the attribute byte
// (0 to 255, decimal or 0x hexadecimal), or FORE/BACK with each side a
// colour's name in German or English or its number (FORE 0 to 15, BACK 0
// to 7, BACK 8 to 15 the bright one, which the PC shows blinking: the
// blink bit is set). A name alone is that colour on black. Letter case
// does not count; umlauts may be written as ue, oe, ae and ß as ss.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kal {

// The attribute byte, or nothing when the text is no colour.
std::optional<std::uint8_t> parse_colour(std::string_view text);

}  // namespace kal
