#pragma once
// What tells the program's own pager stub from any other file: its length
// and a CRC-32 of kalvisto.ovl as stored, both taken by the build from the
// stub it has just made (built_stub.h). Shared with that build step.
#include <cstddef>
#include <cstdint>

namespace kal {

struct StubMark {
  std::uint32_t length = 0;
  std::uint32_t sum = 0;
  bool operator==(const StubMark&) const = default;
};

// CRC-32 (the polynomial of zip and PNG), bit by bit: the stub is small.
constexpr std::uint32_t stub_sum(const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

constexpr StubMark stub_mark_of(const std::uint8_t* bytes, std::size_t n) {
  return {static_cast<std::uint32_t>(n), stub_sum(bytes, n)};
}

}  // namespace kal
