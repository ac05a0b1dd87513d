#include "huffman.h"

#include <algorithm>
#include <numeric>

namespace kal::tools {

std::vector<int> code_lengths(std::span<const std::uint64_t> counts, int max_bits) {
  std::vector<int> len(counts.size(), 0);
  std::vector<int> used;
  for (std::size_t s = 0; s < counts.size(); ++s)
    if (counts[s]) used.push_back(static_cast<int>(s));
  if (used.empty()) return len;
  if (used.size() == 1) {
    len[static_cast<std::size_t>(used[0])] = 1;
    return len;
  }
  // Package-merge: the items of each round are the leaves and the pairs of
  // the round before; the 2n - 2 lightest items of the last round give each
  // leaf one bit for every time it occurs in them.
  struct Item {
    std::uint64_t weight;
    int leaf;         // >= 0: a symbol
    int first, second;  // a pair: items of the round before
  };
  std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return counts[static_cast<std::size_t>(a)] < counts[static_cast<std::size_t>(b)]; });
  std::vector<Item> items;
  std::vector<int> leaves, round;
  for (int s : used) {
    items.push_back({counts[static_cast<std::size_t>(s)], s, -1, -1});
    leaves.push_back(static_cast<int>(items.size() - 1));
  }
  round = leaves;
  for (int r = 1; r < max_bits; ++r) {
    std::vector<int> pairs;
    for (std::size_t i = 0; i + 1 < round.size(); i += 2) {
      items.push_back({items[static_cast<std::size_t>(round[i])].weight + items[static_cast<std::size_t>(round[i + 1])].weight, -1, round[i], round[i + 1]});
      pairs.push_back(static_cast<int>(items.size() - 1));
    }
    std::vector<int> merged;
    std::merge(leaves.begin(), leaves.end(), pairs.begin(), pairs.end(), std::back_inserter(merged),
               [&](int a, int b) { return items[static_cast<std::size_t>(a)].weight < items[static_cast<std::size_t>(b)].weight; });
    round = std::move(merged);
  }
  std::vector<int> stack(round.begin(), round.begin() + static_cast<std::ptrdiff_t>(2 * used.size() - 2));
  while (!stack.empty()) {
    const Item& it = items[static_cast<std::size_t>(stack.back())];
    stack.pop_back();
    if (it.leaf >= 0) {
      ++len[static_cast<std::size_t>(it.leaf)];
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
