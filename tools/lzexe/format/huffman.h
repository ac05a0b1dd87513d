#pragma once
// Prefix codes as the decompressor reads them: canonical, at most a given
// number of bits long, shorter codes first and, within one length, in the
// order of the symbols.
#include <cstdint>
#include <span>
#include <vector>

namespace kal::tools {

// The shortest code lengths of at most max_bits for the given counts
// (package-merge). Symbols with a count of 0 get length 0; a single
// symbol gets length 1.
std::vector<int> code_lengths(std::span<const std::uint64_t> counts, int max_bits);

// Each symbol's code for the given lengths (0 for unused symbols).
std::vector<std::uint32_t> canonical_codes(std::span<const int> lengths);

}  // namespace kal::tools
