#pragma once
// The packed data as the decompressor (unpack.asm) reads it, and as
// packed_reader.h reads it on the host.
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
// A length l (2 to 257) has v = l - 2; codes 0-7 are v itself; code c
// from 8 on has e = c / 4 - 1 extra bits and v = (4 + c % 4) << e | extra.
//
// Distance symbols 0 and 1 repeat a distance: 0 the last one used, 1 the
// one before it (which then becomes the last, and the last the one before).
// Symbol s from 2 on is a new distance d (1 to 1 MB), code c = s - 2:
// v = d - 1; codes 0-3 are v itself; code c from 4 on has e = c / 2 - 1
// extra bits and v = (2 + c % 2) << e | extra. A new distance becomes the
// last one, the last the one before. Both start as 1, and carry on from
// block to block. Extra bits come most significant first.
//
// The codes of a block: 5 bits, the number of literal and length symbols
// less 257; 6 bits, the number of distance symbols less 1; 4 bits, the
// number of code length symbols less 4; 3 bits for each of those, in the
// order of kLengthOrder; then the code lengths of the literal and length
// symbols and of the distance symbols in one row, in the code length code:
// 0-15 a length, 16 the last length again 3-6 times (2 more bits), 17 a
// run of 3-10 zeros (3 bits), 18 a run of 11-138 zeros (7 bits). Codes are
// canonical: shorter codes first, and within one length in symbol order.
// A code with a single symbol gives it a code of one bit, 0.
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace kal::tools {

namespace packed {

inline constexpr int kEnd = 256;
inline constexpr int kLengthCodes = 28;
inline constexpr int kLitLenSymbols = 257 + kLengthCodes;
inline constexpr int kRepeats = 2;
inline constexpr int kDistanceCodes = 40;
inline constexpr int kDistSymbols = kRepeats + kDistanceCodes;
inline constexpr int kCodeLengthSymbols = 19;
inline constexpr std::uint32_t kMinLength = 2;
inline constexpr std::uint32_t kMaxLength = 257;
inline constexpr std::uint32_t kMaxDistance = 1u << 20;
inline constexpr int kMaxBits = 15;
inline constexpr int kLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Code {
  int symbol;         // the length or distance code
  int extra_bits;
  std::uint32_t extra;
};
inline Code length_code(std::uint32_t length) {
  const std::uint32_t v = length - kMinLength;
  if (v < 8) return {static_cast<int>(v), 0, 0};
  const int e = std::bit_width(v) - 3;
  return {4 * (e + 1) + static_cast<int>((v >> e) & 3), e, v & ((1u << e) - 1)};
}
// Of a new distance; symbol is the code c.
inline Code distance_code(std::uint32_t distance) {
  const std::uint32_t v = distance - 1;
  if (v < 4) return {static_cast<int>(v), 0, 0};
  const int e = std::bit_width(v) - 2;
  return {2 * (e + 1) + static_cast<int>((v >> e) & 1), e, v & ((1u << e) - 1)};
}
inline int length_extra_bits(int code) { return code < 8 ? 0 : code / 4 - 1; }
inline int distance_extra_bits(int code) { return code < 4 ? 0 : code / 2 - 1; }
// The value a code and its extra bits stand for: a length, a distance.
std::uint32_t length_of(int code, std::uint32_t extra);
std::uint32_t distance_of(int code, std::uint32_t extra);

// The two distances a match may repeat.
struct Repeats {
  std::uint32_t last = 1, before = 1;
  // The distance symbol that repeats d, or -1.
  int symbol_of(std::uint32_t d) const { return d == last ? 0 : d == before ? 1 : -1; }
  void use(std::uint32_t d) {
    if (d == last) return;
    before = last;
    last = d;
  }
};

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
  // Counts s, which follows steps that left the repeats r; r moves on.
  void add(const Step& s, packed::Repeats& r);
  void add(std::span<const Step> steps, packed::Repeats& r) {
    for (const Step& s : steps) add(s, r);
  }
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
