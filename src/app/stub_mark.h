#pragma once
// What tells the program's own pager stub from any other file: its length
// and a CRC-32 of kalvisto.ovl as stored, both taken by the build from the
// stub it has just made (built_stub.h). Shared with that build step.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kal {

struct StubMark {
  std::uint32_t length = 0;
  std::uint32_t sum = 0;
  bool operator==(const StubMark&) const = default;
};

// CRC-32 (the polynomial of zip and PNG), a byte at a time from a table
// made at compile time: bit by bit, the stub's sum was a noticeable part
// of a one-line run.
inline constexpr std::array<std::uint32_t, 256> kStubSumTable = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t crc = b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    t[b] = crc;
  }
  return t;
}();

constexpr std::uint32_t stub_sum(const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ kStubSumTable[(crc ^ bytes[i]) & 0xFFu];
  return ~crc;
}

// The check value of this CRC.
static_assert([] {
  constexpr std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  return stub_sum(digits, sizeof digits) == 0xCBF43926u;
}());

constexpr StubMark stub_mark_of(const std::uint8_t* bytes, std::size_t n) {
  return {static_cast<std::uint32_t>(n), stub_sum(bytes, n)};
}

}  // namespace kal
