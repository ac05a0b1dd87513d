#pragma once
// The one-line editor and its two prompts.
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

// columns: the screen columns of a field that holds more than it shows
// (its text scrolls sideways); 0 for a field as wide as max_len. The text
// comes back whole up to 80 characters, or up to max_len when that is more.
Str edit_line(const Str& initial, std::uint8_t max_len, std::uint8_t x, std::uint8_t y,
              std::uint8_t columns = 0);
void field_colour_toggle();
// A field of at most 8 characters with its keys shown below; Escape ends
// the run.
void short_field_input(const Str& initial, Str& result);
// A name of up to 255 characters in the columns up to 70 of the window,
// F1 opens the browser; Escape is left to the caller in the last key.
void file_name_input(const Str& initial, Str& result);

}  // namespace kal
