#pragma once
// Where a packed program keeps what its decompressor needs: the head (the
// decompressor's code, its parameters, the original relocations) starts
// the load image, and its parameters follow the magic, as unpack.asm lays
// them out. The packed data follows the head.
#include <cstddef>
#include <cstdint>

namespace kal::tools::packed {

// The magic names the format of the packed data that follows the head.
inline constexpr char kMagic[4] = {'K', 'V', 'L', '3'};
// Its place in the head, after the decompressor's first jump.
inline constexpr std::size_t kMagicAt = 3;
inline constexpr std::size_t kParamsAt = kMagicAt + sizeof kMagic;

// The parameters after the magic, one 16-bit word each.
enum Param {
  kHeadParas,   // paragraphs of the head
  kHeadRel,     // where the head goes, relative to the load segment
  kBitsParas,   // paragraphs of the packed data
  kBitsRel,     // where the packed data goes
  kRelocCount,  // the original relocations ...
  kRelocTable,  // ... and their offset in the head, (offset, segment) pairs
  kOrigIp,      // the original entry and stack, relative to the load segment
  kOrigCs,
  kOrigSs,
  kOrigSp,
  kStackBytes,  // the decompressor's stack segment
  kParams
};

}  // namespace kal::tools::packed
