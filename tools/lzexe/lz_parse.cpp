#include "lz_parse.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kal::tools {

namespace {

using namespace packed;

// Prices in bits: what a symbol costs in a code fitted to the counts
// (its information), with its extra bits.
struct Prices {
  std::array<float, 256> literal{};
  std::array<float, kMaxLength + 1> length{};
  std::array<float, kDistSymbols> distance{};  // the code alone

  explicit Prices(const SymbolCounts& c) {
    auto info = [](std::span<const std::uint64_t> counts, auto&& put) {
      std::uint64_t total = 0;
      for (auto n : counts) total += n;
      float log_total = std::log2(static_cast<float>(std::max<std::uint64_t>(total, 1)));
      for (std::size_t s = 0; s < counts.size(); ++s)
        put(s, counts[s] ? log_total - std::log2(static_cast<float>(counts[s])) : log_total + 1);
    };
    std::array<float, kLitLenSymbols> ll{};
    info(c.litlen, [&](std::size_t s, float v) { ll[s] = v; });
    for (int b = 0; b < 256; ++b) literal[static_cast<std::size_t>(b)] = ll[static_cast<std::size_t>(b)];
    for (std::uint32_t l = kMinLength; l <= kMaxLength; ++l) {
      Code code = length_code(l);
      length[l] = ll[static_cast<std::size_t>(257 + code.symbol)] + static_cast<float>(code.extra_bits);
    }
    info(c.dist, [&](std::size_t s, float v) { distance[s] = v; });
  }
  float match(std::uint32_t distance_value) const {
    Code code = distance_code(distance_value);
    return distance[static_cast<std::size_t>(code.symbol)] + static_cast<float>(code.extra_bits);
  }
};

SymbolCounts counts_of(std::span<const Step> steps) {
  SymbolCounts c;
  for (const Step& s : steps) c.add(s);
  return c;
}

std::uint64_t bits_of(std::span<const Step> steps) { return block_bits(counts_of(steps)); }

// The longest match at every position, taken as it comes: the counts the
// first round's prices are made from.
std::vector<Step> greedy_parse(std::span<const std::uint8_t> data, const MatchList& matches) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < data.size();) {
    auto m = matches.at(i);
    if (!m.empty()) {
      steps.push_back({m.back().length, m.back().distance});
      i += m.back().length;
    } else {
      steps.push_back({0, data[i]});
      ++i;
    }
  }
  return steps;
}

// The cheapest steps through data[from, to) for the prices.
std::vector<Step> cheapest_parse(std::span<const std::uint8_t> data, std::size_t from, std::size_t to,
                                 const MatchList& matches, const Prices& p) {
  const std::size_t n = to - from;
  std::vector<float> cost(n + 1, std::numeric_limits<float>::infinity());
  std::vector<Step> how(n + 1, Step{0, 0});  // the step that ends at each position
  cost[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float here = cost[i];
    const std::uint8_t byte = data[from + i];
    const float lit = here + p.literal[byte];
    if (lit < cost[i + 1]) {
      cost[i + 1] = lit;
      how[i + 1] = {0, byte};
    }
    const std::uint32_t room = static_cast<std::uint32_t>(std::min<std::size_t>(n - i, kMaxLength));
    std::uint32_t shorter = kMinLength - 1;
    for (const Match& m : matches.at(from + i)) {
      const float base = here + p.match(m.distance);
      const std::uint32_t longest = std::min(m.length, room);
      for (std::uint32_t l = shorter + 1; l <= longest; ++l) {
        const float c = base + p.length[l];
        if (c < cost[i + l]) {
          cost[i + l] = c;
          how[i + l] = {l, m.distance};
        }
      }
      shorter = m.length;
      if (shorter >= room) break;
    }
  }
  std::vector<Step> steps;
  for (std::size_t at = n; at > 0;) {
    const Step& s = how[at];
    steps.push_back(s);
    at -= s.length ? s.length : 1;
  }
  return {steps.rbegin(), steps.rend()};
}

// Rounds of cheapest parses of data[from, to), each priced by the counts of
// the one before, starting from the counts of first; the shortest wins.
std::vector<Step> refine(std::span<const std::uint8_t> data, std::size_t from, std::size_t to,
                         const MatchList& matches, std::vector<Step> first, int rounds) {
  std::vector<Step> best = std::move(first);
  std::uint64_t best_bits = bits_of(best);
  const std::vector<Step>* last = &best;
  std::vector<Step> next;
  for (int r = 0; r < rounds; ++r) {
    next = cheapest_parse(data, from, to, matches, Prices(counts_of(*last)));
    std::uint64_t bits = bits_of(next);
    if (bits >= best_bits) break;
    best.swap(next);
    best_bits = bits;
  }
  return best;
}

// Where to cut steps[from, to) into blocks: a cut is made where the two
// halves with codes of their own are shorter than the whole, at the best
// of a search that narrows down around the best place found so far.
void find_cuts(std::span<const Step> steps, std::size_t from, std::size_t to, std::vector<std::size_t>& cuts) {
  constexpr std::size_t kFewest = 64;  // steps in a block, at least
  constexpr std::size_t kSamples = 32;
  if (to - from < 2 * kFewest) return;
  const std::uint64_t whole = bits_of(steps.subspan(from, to - from));
  std::uint64_t best = whole;
  std::size_t best_at = 0;
  std::size_t lo = from + kFewest, hi = to - kFewest;
  for (;;) {
    const std::size_t stride = std::max<std::size_t>(1, (hi - lo) / kSamples);
    for (std::size_t at = lo; at <= hi; at += stride) {
      std::uint64_t bits = bits_of(steps.subspan(from, at - from)) + bits_of(steps.subspan(at, to - at));
      if (bits < best) {
        best = bits;
        best_at = at;
      }
    }
    if (stride == 1 || best_at == 0) break;
    lo = std::max(from + kFewest, best_at - std::min(best_at, stride));
    hi = std::min(to - kFewest, best_at + stride);
  }
  if (best_at == 0) return;
  find_cuts(steps, from, best_at, cuts);
  cuts.push_back(best_at);
  find_cuts(steps, best_at, to, cuts);
}

}  // namespace

Parse shortest_parse(std::span<const std::uint8_t> data, const MatchList& matches, int rounds) {
  std::vector<Step> whole = refine(data, 0, data.size(), matches, greedy_parse(data, matches), rounds);
  std::vector<std::size_t> cuts;
  find_cuts(whole, 0, whole.size(), cuts);

  // Each block parsed anew for its own prices, starting from its share of
  // the parse of the whole.
  Parse out;
  std::size_t pos = 0;  // in the image
  for (std::size_t b = 0; b <= cuts.size(); ++b) {
    const std::size_t first = b ? cuts[b - 1] : 0, last = b < cuts.size() ? cuts[b] : whole.size();
    std::size_t end = pos;
    for (std::size_t i = first; i < last; ++i) end += whole[i].length ? whole[i].length : 1;
    std::vector<Step> block(whole.begin() + static_cast<std::ptrdiff_t>(first),
                            whole.begin() + static_cast<std::ptrdiff_t>(last));
    block = refine(data, pos, end, matches, std::move(block), rounds);
    out.block_starts.push_back(out.steps.size());
    out.steps.insert(out.steps.end(), block.begin(), block.end());
    pos = end;
  }
  return out;
}

}  // namespace kal::tools
