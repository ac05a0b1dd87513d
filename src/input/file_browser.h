#pragma once
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

// Full path of the chosen file, or empty after Escape.
Str file_browser(const Str& mask, std::uint8_t x, std::uint8_t y, std::uint8_t rows);

}  // namespace kal
