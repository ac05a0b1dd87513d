#pragma once
// The packed data as the decompressor (unpack.asm) reads it.
//
// One bit stream in 16-bit little-endian words, each read from its most
// significant bit. It holds blocks; each block starts with a bit that is 1
// for the last one, then its two codes, then its symbols up to the end
// symbol. Literals and lengths share one code, distances have their own:
//
//   0-255    a literal byte
//   256      end of the block
//   257-284  a match: length code c = symbol - 257, then its distance
//            symbol and extra bits
//
// A length l (3 to 258) has v = l - 3; codes 0-7 are v itself; code c
// from 8 on has e = c / 4 - 1 extra bits and v = (4 + c % 4) << e | extra.
// A distance d (1 to 1 MB) has v = d - 1; codes 0-3 are v itself; code c
// from 4 on has e = c / 2 - 1 extra bits and v = (2 + c % 2) << e | extra.
// Extra bits come most significant first.
//
// The codes of a block: 5 bits, the number of literal and length symbols
// less 257; 6 bits, the number of distance symbols less 1; 4 bits, the
// number of code length symbols less 4; 3 bits for each of those, in the
// order of kLengthOrder; then the code lengths of the literal and length
// symbols and of the distance symbols in one row, in the code length code:
// 0-15 a length, 16 the last length again 3-6 times (2 more bits), 17 a
// run of 3-10 zeros (3 bits), 18 a run of 11-138 zeros (7 bits). Codes are
// canonical: shorter codes first, and within one length in symbol order.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kal::tools {

namespace packed {

inline constexpr int kEnd = 256;
inline constexpr int kLengthCodes = 28;
inline constexpr int kLitLenSymbols = 257 + kLengthCodes;
inline constexpr int kDistSymbols = 40;
inline constexpr std::uint32_t kMinLength = 3;
inline constexpr std::uint32_t kMaxLength = 258;
inline constexpr std::uint32_t kMaxDistance = 1u << 20;
inline constexpr int kMaxBits = 15;
inline constexpr int kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Code {
  int symbol;         // the length or distance code
  int extra_bits;
  std::uint32_t extra;
};
Code length_code(std::uint32_t length);
Code distance_code(std::uint32_t distance);

}  // namespace packed

// One step of a parse: a literal (length 0) or a match.
struct Step {
  std::uint32_t length;
  std::uint32_t value;  // the literal byte, or the match's distance
};

// How often each symbol occurs in a stretch of steps.
struct SymbolCounts {
  std::array<std::uint64_t, packed::kLitLenSymbols> litlen{};
  std::array<std::uint64_t, packed::kDistSymbols> dist{};
  void add(const Step& s);
};

// The bits a block of these counts takes, its codes included.
std::uint64_t block_bits(const SymbolCounts& counts);

struct PackedStream {
  std::vector<std::uint8_t> bytes;
  // The most the unpacked image ever runs ahead of the bytes of the stream
  // the decompressor is done with, so data that begins this many bytes up
  // from the image is never overwritten unread.
  std::size_t lead = 0;
};

// The stream of the steps cut into blocks where blocks begin (block_starts
// holds the index of each block's first step; the first is 0).
PackedStream write_stream(std::span<const Step> steps, std::span<const std::size_t> block_starts);

}  // namespace kal::tools
