#pragma once
// The pager stubs this program has put in front of its pager files, the
// one it ships now and every earlier one, so that a pager file is known by
// its stub whatever colours and creator note the writer gave it. Each is
// kept as its length and two signatures of its bytes: the bytes the writer
// patches (the long form's fields at 4 to 7, the colours at 8 and 9, the
// note at 32 to 95) count in neither.
#include <cstdint>
#include <span>

namespace kal {

struct ShippedStub {
  std::uint32_t length;
  std::uint64_t head;       // bytes 0-3 and 10-31, so a file cut short is still known
  std::uint64_t signature;  // every byte but the patched ones
};

// Oldest first; the last is the stub that kalvisto.ovl holds now.
std::span<const ShippedStub> shipped_stubs();

// The bytes a head signature covers end here.
inline constexpr std::size_t kStubHeadEnd = 32;

// The signatures of the bytes at the front of a file: the head of its
// first 32 bytes (at least that many), the whole of its first length bytes.
std::uint64_t stub_head(std::span<const std::uint8_t> file);
std::uint64_t stub_signature(std::span<const std::uint8_t> stub);

}  // namespace kal
