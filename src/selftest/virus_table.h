#pragma once
// The built-in virus size table: which viruses are known, and by how many
// bytes each makes an infected program file grow.
#include <array>
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

inline constexpr int kVirusCount = 177;

// Entry i (1-based) is kVirusNames[i - 1] with kVirusSizes[i - 1].
extern const std::array<Str, kVirusCount> kVirusNames;
extern const std::array<std::uint16_t, kVirusCount> kVirusSizes;

}  // namespace kal
