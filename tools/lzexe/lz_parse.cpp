#include "lz_parse.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common_prefix.h"

namespace kal::tools {

namespace {

using namespace packed;

// A match this long is taken as it is, without weighing the ways through
// the bytes it covers: in text they are rare, and weighing them is slow.
constexpr std::uint32_t kTakeAtOnce = kMaxLength;
// Rounds for each block once the image is cut: its share of the parse of
// the whole is a good start.
constexpr int kBlockRounds = 2;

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
  // A new distance: its code and extra bits.
  float fresh(std::uint32_t d) const {
    Code code = distance_code(d);
    return distance[static_cast<std::size_t>(kRepeats + code.symbol)] + static_cast<float>(code.extra_bits);
  }
};

SymbolCounts counts_of(std::span<const Step> steps, Repeats reps = {}) {
  SymbolCounts c;
  c.add(steps, reps);
  return c;
}

std::uint64_t bits_of(std::span<const Step> steps, Repeats reps = {}) { return block_bits(counts_of(steps, reps)); }

Repeats after(std::span<const Step> steps, Repeats reps) {
  for (const Step& s : steps)
    if (s.length) reps.use(s.value);
  return reps;
}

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

// The cheapest steps through data[from, to) for the prices, starting with
// the repeats reps. Each position keeps the cheapest way to it and the
// repeats that way leaves, and the repeats are tried from there.
std::vector<Step> cheapest_parse(std::span<const std::uint8_t> data, std::size_t from, std::size_t to,
                                 const MatchList& matches, const Prices& p, Repeats reps) {
  const std::size_t n = to - from;
  struct Node {
    float cost = std::numeric_limits<float>::infinity();
    Step how{0, 0};  // the step that ends here
    Repeats reps;
  };
  std::vector<Node> node(n + 1);
  node[0].cost = 0;
  node[0].reps = reps;
  const std::uint8_t* d = data.data();
  std::size_t taken = 0;  // positions below are inside a match taken at once
  for (std::size_t i = 0; i < n; ++i) {
    if (i < taken) continue;
    const Node& at = node[i];
    const float here = at.cost;
    const std::size_t pos = from + i;
    const std::uint8_t byte = d[pos];
    auto reach = [&](std::size_t j, float c, Step s, const Repeats& r) {
      Node& to_node = node[j];
      if (c < to_node.cost) {
        to_node.cost = c;
        to_node.how = s;
        to_node.reps = r;
      }
    };
    reach(i + 1, here + p.literal[byte], {0, byte}, at.reps);
    const std::uint32_t room = static_cast<std::uint32_t>(std::min<std::size_t>(n - i, kMaxLength));
    if (room < kMinLength) continue;
    const Repeats r = at.reps;
    const auto found = matches.at(pos);
    const std::uint32_t rep_room =
        std::min(room, std::max<std::uint32_t>(found.empty() ? 0 : found.back().length, MatchList::kMinMatch));
    std::uint32_t repeated = 0;  // the longest repeat: a new distance pays only beyond it
    for (int k = 0; k < kRepeats; ++k) {
      const std::uint32_t dist = k ? r.before : r.last;
      if ((k && dist == r.last) || dist > pos) continue;
      const std::uint8_t* q = d + pos - dist;
      // No repeat reaches further than the longest match found here (the
      // finder meets every distance that reaches that far).
      const std::uint32_t len = common_prefix(q, d + pos, rep_room);
      // The last distance is the cheaper one where both reach.
      const std::uint32_t first = std::max(kMinLength, repeated + 1);
      repeated = std::max(repeated, len);
      Repeats next = r;
      next.use(dist);
      const float base = here + p.distance[static_cast<std::size_t>(k)];
      if (len >= kTakeAtOnce) {
        reach(i + len, base + p.length[len], {len, dist}, next);
        taken = i + len;
        break;
      }
      for (std::uint32_t l = first; l <= len; ++l) reach(i + l, base + p.length[l], {l, dist}, next);
    }
    if (i < taken) continue;
    std::uint32_t shorter = std::max(kMinLength - 1, repeated);
    if (!found.empty() && found.back().length >= kTakeAtOnce) {
      const Match& m = found.back();
      const std::uint32_t len = std::min(m.length, room);
      Repeats next = r;
      next.use(m.distance);
      reach(i + len, here + p.fresh(m.distance) + p.length[len], {len, m.distance}, next);
      taken = i + len;
      continue;
    }
    for (const Match& m : found) {
      const std::uint32_t longest = std::min(m.length, room);
      if (m.distance != r.last && m.distance != r.before) {
        Repeats next = r;
        next.use(m.distance);
        const float base = here + p.fresh(m.distance);
        for (std::uint32_t l = shorter + 1; l <= longest; ++l)
          reach(i + l, base + p.length[l], {l, m.distance}, next);
      }
      shorter = std::max(shorter, m.length);
      if (shorter >= room) break;
    }
  }
  std::vector<Step> steps;
  for (std::size_t at = n; at > 0;) {
    const Step& s = node[at].how;
    steps.push_back(s);
    at -= s.length ? s.length : 1;
  }
  return {steps.rbegin(), steps.rend()};
}

// Rounds of cheapest parses of data[from, to), each priced by the counts of
// the one before, starting from the counts of first; the shortest wins.
std::vector<Step> refine(std::span<const std::uint8_t> data, std::size_t from, std::size_t to,
                         const MatchList& matches, std::vector<Step> first, int rounds, Repeats reps) {
  std::vector<Step> best = std::move(first);
  std::uint64_t best_bits = bits_of(best, reps);
  const std::vector<Step>* last = &best;
  std::vector<Step> next;
  for (int r = 0; r < rounds; ++r) {
    next = cheapest_parse(data, from, to, matches, Prices(counts_of(*last, reps)), reps);
    std::uint64_t bits = bits_of(next, reps);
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
  const SymbolCounts whole = counts_of(steps.subspan(from, to - from));
  std::uint64_t best = block_bits(whole);
  std::size_t best_at = 0;
  std::size_t lo = from + kFewest, hi = to - kFewest;
  for (;;) {
    const std::size_t stride = std::max<std::size_t>(1, (hi - lo) / kSamples);
    // The counts before each place tried grow as it moves on; those after
    // it are the rest of the whole.
    SymbolCounts before;
    Repeats reps;
    std::size_t counted = from;
    for (std::size_t at = lo; at <= hi; at += stride) {
      before.add(steps.subspan(counted, at - counted), reps);
      counted = at;
      SymbolCounts rest = whole;
      for (std::size_t k = 0; k < rest.litlen.size(); ++k) rest.litlen[k] -= before.litlen[k];
      for (std::size_t k = 0; k < rest.dist.size(); ++k) rest.dist[k] -= before.dist[k];
      std::uint64_t bits = block_bits(before) + block_bits(rest);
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
  std::vector<Step> whole = refine(data, 0, data.size(), matches, greedy_parse(data, matches), rounds, Repeats{});
  std::vector<std::size_t> cuts;
  find_cuts(whole, 0, whole.size(), cuts);

  // Each block parsed anew for its own prices, starting from its share of
  // the parse of the whole.
  Parse out;
  std::size_t pos = 0;  // in the image
  Repeats reps;
  for (std::size_t b = 0; b <= cuts.size(); ++b) {
    const std::size_t first = b ? cuts[b - 1] : 0, last = b < cuts.size() ? cuts[b] : whole.size();
    std::size_t end = pos;
    for (std::size_t i = first; i < last; ++i) end += whole[i].length ? whole[i].length : 1;
    std::vector<Step> block(whole.begin() + static_cast<std::ptrdiff_t>(first),
                            whole.begin() + static_cast<std::ptrdiff_t>(last));
    block = refine(data, pos, end, matches, std::move(block), kBlockRounds, reps);
    reps = after(block, reps);
    out.block_starts.push_back(out.steps.size());
    out.steps.insert(out.steps.end(), block.begin(), block.end());
    pos = end;
  }
  return out;
}

}  // namespace kal::tools
