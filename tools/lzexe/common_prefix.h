#pragma once
// How many bytes two stretches share from their start, compared eight at a
// time: the parser and the match finder spend most of their time here.
#include <bit>
#include <cstdint>
#include <cstring>

namespace kal::tools {

inline std::uint32_t common_prefix(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
  std::uint32_t n = 0;
  while (n + 8 <= limit) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<std::uint32_t>(std::countr_zero(x ^ y) / 8);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

}  // namespace kal::tools
