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
  std::stable_sort(used.begin(), used.end(), [&](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
  // A plain Huffman code first (two queues over the sorted leaves); only
  // when it is too deep does package-merge find the best code that is not.
  {
    const std::size_t n = used.size();
    std::vector<std::uint64_t> weight(2 * n - 1);
    std::vector<std::size_t> parent(2 * n - 1, 0);
    for (std::size_t i = 0; i < n; ++i) weight[i] = counts[used[i]];
    std::size_t leaf = 0, node = n;
    for (std::size_t made = n; made < 2 * n - 1; ++made) {
      // Inner nodes are made in order of weight, so the queue of those
      // made but not yet taken starts at node.
      std::size_t a = (leaf < n && (node >= made || weight[leaf] <= weight[node])) ? leaf++ : node++;
      std::size_t b = (leaf < n && (node >= made || weight[leaf] <= weight[node])) ? leaf++ : node++;
      weight[made] = weight[a] + weight[b];
      parent[a] = parent[b] = made;
    }
    std::vector<int> depth(2 * n - 1, 0);
    int deepest = 0;
    for (std::size_t i = 2 * n - 1; i-- > 0;) {
      if (i != 2 * n - 2) depth[i] = depth[parent[i]] + 1;
      if (i < n) deepest = std::max(deepest, depth[i]);
    }
    if (deepest <= max_bits) {
      for (std::size_t i = 0; i < n; ++i) len[used[i]] = depth[i];
      return len;
    }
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
  std::vector<Item> items;
  items.reserve(used.size() * 2 * static_cast<std::size_t>(max_bits));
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
