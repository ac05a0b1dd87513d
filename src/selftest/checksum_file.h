#pragma once
// What the checksum file holds, shared by the self-test and the maker.
#include <cstdint>

namespace kal {

// Added to the byte sum of the program file before it is stored.
inline constexpr std::uint32_t kFixedAddend = 0x4B414C56u;

}  // namespace kal
