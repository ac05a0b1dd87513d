#pragma once
// Choosing the steps (literals and matches) that make the packed stream
// shortest. Each round finds the cheapest way through the image for the
// bit prices that the codes of the round before give each symbol, until
// the stream stops getting shorter. The image is then cut into blocks
// where a code of their own pays for itself, and each block is parsed
// again for its own prices.
#include <cstdint>
#include <span>
#include <vector>

#include "match_finder.h"
#include "packed_stream.h"

namespace kal::tools {

struct Parse {
  std::vector<Step> steps;
  std::vector<std::size_t> block_starts;  // index of each block's first step
};

Parse shortest_parse(std::span<const std::uint8_t> data, const MatchList& matches, int rounds);

}  // namespace kal::tools
