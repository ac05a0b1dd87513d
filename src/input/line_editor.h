#pragma once
// The one-line editor and its two prompts.
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

Str edit_line(const Str& initial, std::uint8_t max_len, std::uint8_t x, std::uint8_t y);
void field_colour_toggle();
void short_input(const Str& initial, Str& result);      // at most 8, Escape aborts
void file_name_input(const Str& initial, Str& result);  // F1 opens the browser

}  // namespace kal
