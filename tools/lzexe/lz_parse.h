#pragma once
// Choosing the steps (literals and copies) that make the packed data
// shortest. Each round finds the cheapest way through the image for the
// prices in bits that the decisions of the round before give each
// decision of the format (packed_model.h), until the data stops getting
// shorter.
#include <cstdint>
#include <span>
#include <vector>

#include "match_finder.h"
#include "packed_model.h"

namespace kal::tools {

std::vector<Step> shortest_parse(std::span<const std::uint8_t> data, const MatchList& matches, int rounds);

}  // namespace kal::tools
