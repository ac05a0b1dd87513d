#include "huffman.h"

#include <algorithm>

namespace kal::tools {

std::vector<int> code_lengths(std::span<const std::uint64_t> counts, int max_bits) {
  std::vector<int> len(counts.size(), 0);
  std::vector<std::size_t> used;
  for (std::size_t s = 0; s < counts.size(); ++s)
    if (counts[s]) used.push_back(s);
  if (used.empty()) return len;
  if (used.size() == 1) {
    len[used[0]] = 1;
    return len;
  }
  // Package-merge: the items of each round are the leaves and the pairs of
  // the round before; the 2n - 2 lightest items of the last round give each
  // leaf one bit for every time it occurs in them.
  struct Item {
    std::uint64_t weight;
    std::size_t symbol;        // a leaf's symbol
    std::size_t first, second;  // a pair's items of the round before
    bool leaf;
  };
  std::stable_sort(used.begin(), used.end(), [&](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
  std::vector<Item> items;
  std::vector<std::size_t> leaves;
  for (std::size_t s : used) {
    items.push_back({counts[s], s, 0, 0, true});
    leaves.push_back(items.size() - 1);
  }
  auto lighter = [&](std::size_t a, std::size_t b) { return items[a].weight < items[b].weight; };
  std::vector<std::size_t> round = leaves;
  for (int r = 1; r < max_bits; ++r) {
    std::vector<std::size_t> pairs;
    for (std::size_t i = 0; i + 1 < round.size(); i += 2) {
      items.push_back({items[round[i]].weight + items[round[i + 1]].weight, 0, round[i], round[i + 1], false});
      pairs.push_back(items.size() - 1);
    }
    std::vector<std::size_t> merged;
    std::merge(leaves.begin(), leaves.end(), pairs.begin(), pairs.end(), std::back_inserter(merged), lighter);
    round = std::move(merged);
  }
  std::vector<std::size_t> stack(round.begin(), round.begin() + static_cast<std::ptrdiff_t>(2 * used.size() - 2));
  while (!stack.empty()) {
    const Item& it = items[stack.back()];
    stack.pop_back();
    if (it.leaf) {
      ++len[it.symbol];
    } else {
      stack.push_back(it.first);
      stack.push_back(it.second);
    }
  }
  return len;
}

std::vector<std::uint32_t> canonical_codes(std::span<const int> lengths) {
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  int max_bits = 0;
  for (int l : lengths) max_bits = std::max(max_bits, l);
  std::uint32_t next = 0;
  for (int l = 1; l <= max_bits; ++l) {
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == l) codes[s] = next++;
    next <<= 1;
  }
  return codes;
}

}  // namespace kal::tools
