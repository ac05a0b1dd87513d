#pragma once
#include <cstdint>

namespace kal {

// Lets the user choose foreground and background; returns the attribute.
std::uint8_t colour_picker(std::uint8_t attr);

}  // namespace kal
