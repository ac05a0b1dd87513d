#include "lz_parse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "common_prefix.h"
#include "packed_stream.h"

namespace kal::tools {

namespace {

using namespace packed;

// A copy this long is taken as it is, without weighing the ways through
// the bytes it covers: in text they are rare, and weighing them is slow.
// The rounds before the last, which only settle the prices, take copies
// from kQuickTake bytes on at once: that halves their time and costs the
// last round hardly a byte.
constexpr std::uint32_t kTakeAtOnce = kMaxLength;
constexpr std::uint32_t kQuickTake = 32;

// How often each decision of the model went each way.
class Counting {
 public:
  explicit Counting(Model& m) : base_(m.first()), counts_(Model::size()) {}
  int bit(Prob& p, int b) {
    ++counts_[static_cast<std::size_t>(&p - base_)][static_cast<std::size_t>(b)];
    return b;
  }
  std::uint32_t plain(std::uint32_t v, int) { return v; }
  const std::vector<std::array<std::uint32_t, 2>>& counts() const { return counts_; }

 private:
  const Prob* base_;
  std::vector<std::array<std::uint32_t, 2>> counts_;
};

// The bits a stretch of decisions costs at the prices of each decision.
struct Pricing {
  const std::array<float, 2>* price;
  const Prob* base;
  float sum;
  int bit(Prob& p, int b) {
    sum += price[&p - base][static_cast<std::size_t>(b)];
    return b;
  }
  std::uint32_t plain(std::uint32_t v, int n) {
    sum += static_cast<float>(n);
    return v;
  }
};

// Prices in bits of the decisions, as often as a parse took each way.
class Prices {
 public:
  Prices(std::span<const std::uint8_t> data, std::span<const Step> steps) {
    Model& m = model_;
    Counting io(m);
    CoderState c;
    std::size_t pos = 0;
    for (const Step& s : steps) {
      code_step(io, m, c, s, data.data(), pos);
      pos += s.length ? s.length : 1;
    }
    bit_.resize(Model::size());
    for (std::size_t i = 0; i < bit_.size(); ++i) {
      const auto& n = io.counts()[i];
      const float total = static_cast<float>(n[0] + n[1]) + 0.8f;
      for (int b = 0; b < 2; ++b) {
        bit_[i][static_cast<std::size_t>(b)] = -std::log2((static_cast<float>(n[static_cast<std::size_t>(b)]) + 0.4f) / total);
      }
    }
    for (int st = 0; st < kStates; ++st) {
      for (int b = 0; b < 2; ++b) {
        is_match[st][b] = price(m, m.is_match[st], b);
        is_repeat[st][b] = price(m, m.is_repeat[st], b);
      }
      float so_far = 0;
      for (int k = 0; k < kRepeats; ++k) {
        pick[st][k] = so_far + (k < kRepeats - 1 ? price(m, m.repeat_pick[k][st], 0) : 0);
        if (k < kRepeats - 1) so_far += price(m, m.repeat_pick[k][st], 1);
      }
    }
    auto priced = [&](auto&& code) {
      Pricing io{bit_.data(), m.first(), 0};
      code(io);
      return io.sum;
    };
    for (int kind = 0; kind < 2; ++kind)
      for (std::uint32_t len = kMinLength; len <= kMaxLength; ++len)
        length[kind][len] = priced([&](Pricing& io) { code_length(io, m, kind, len); });
    for (int w = 0; w < 2; ++w)
      for (int lc = 0; lc < kLengthContexts; ++lc)
        for (std::uint32_t s = 0; s < (1u << (w ? kRecordSlotBits : kSlotBits)); ++s)
          slot[w][lc][s] = priced([&](Pricing& io) {
            if (w)
              code_tree(io, m.record_slot, kRecordSlotBits, s);
            else
              code_tree(io, m.slot[lc], kSlotBits, s);
          });
    for (int lc = 0; lc < kLengthContexts; ++lc)
      for (int b = 0; b < 2; ++b) records[lc][b] = price(m, m.records[lc], b);
    // A literal after a literal, after a byte of each class.
    std::uint8_t before[kClasses] = {};
    for (int b = 255; b >= 0; --b) before[literal_context(static_cast<std::uint8_t>(b))] = static_cast<std::uint8_t>(b);
    for (int ctx = 0; ctx < kClasses; ++ctx)
      for (std::uint32_t b = 0; b < 256; ++b)
        literal[ctx][b] = priced([&](Pricing& io) { code_literal(io, m, 0, static_cast<std::uint8_t>(b), &before[ctx], 1); });
  }

  // A literal right after a copy, whose last distance is last.
  float matched_literal(std::span<const std::uint8_t> data, std::size_t pos, std::uint32_t last) const {
    Pricing io{bit_.data(), model_.first(), 0};
    code_literal(io, model_, 1, data[pos], data.data(), pos, last);
    return io.sum;
  }
  float value(int which, int lc, std::uint32_t v) const {
    const Slot s = slot_of(v);
    return slot[which][lc][s.slot] + static_cast<float>(s.extra_bits);
  }
  // A new distance after a copy of a length of context lc.
  float distance(std::uint32_t d, int lc) const {
    if (in_records(d)) return records[lc][1] + value(1, lc, d / kRecord - 1);
    return records[lc][0] + value(0, lc, d - 1);
  }

  float is_match[kStates][2], is_repeat[kStates][2], pick[kStates][kRepeats];
  float length[2][kMaxLength + 1];
  float slot[2][kLengthContexts][1 << kSlotBits];
  float records[kLengthContexts][2];
  float literal[kClasses][256];

 private:
  float price(Model& m, Prob& p, int b) const {
    return bit_[static_cast<std::size_t>(&p - m.first())][static_cast<std::size_t>(b)];
  }
  std::vector<std::array<float, 2>> bit_;
  mutable Model model_;  // where each probability is, for the prices of the format's own code
};

// The longest copy at every position, taken as it comes: the first
// round's prices come from it.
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

// The cheapest steps through the data for the prices. Each position keeps
// the cheapest way to it and the coder's state that way leaves, and the
// repeats are tried from there.
std::vector<Step> cheapest_parse(std::span<const std::uint8_t> data, const MatchList& matches, const Prices& p,
                                 std::uint32_t at_once) {
  const std::size_t n = data.size();
  struct Node {
    float cost = std::numeric_limits<float>::infinity();
    Step how{0, 0};  // the step that ends here
    CoderState state;
  };
  std::vector<Node> node(n + 1);
  node[0].cost = 0;
  const std::uint8_t* d = data.data();
  std::size_t taken = 0;  // positions below are inside a copy taken at once
  for (std::size_t i = 0; i < n; ++i) {
    if (i < taken) continue;
    const Node& at = node[i];
    const float here = at.cost;
    const CoderState& c = at.state;
    const int st = c.state;
    const std::uint8_t byte = d[i];
    auto reach = [&](std::size_t j, float cost, Step s, const CoderState& next) {
      Node& to = node[j];
      if (cost < to.cost) {
        to.cost = cost;
        to.how = s;
        to.state = next;
      }
    };
    {
      const int ctx = literal_context(i ? d[i - 1] : 0);
      const float lit = c.after_literal() ? p.literal[ctx][byte] : p.matched_literal(data, i, c.rep[0]);
      CoderState next = c;
      next.after(CoderState::kLiteral);
      reach(i + 1, here + p.is_match[st][0] + lit, {0, byte}, next);
    }
    const std::uint32_t room = static_cast<std::uint32_t>(std::min<std::size_t>(n - i, kMaxLength));
    if (room < kMinLength) continue;
    const auto found = matches.at(i);
    // No repeat reaches further than the longest copy found here (the
    // finder meets every distance that reaches that far).
    const std::uint32_t rep_room =
        std::min(room, std::max<std::uint32_t>(found.empty() ? 0 : found.back().length, MatchList::kMinMatch));
    const float copy = here + p.is_match[st][1];
    std::uint32_t repeated = 0;  // the longest repeat: a new distance pays only beyond it
    for (int k = 0; k < kRepeats; ++k) {
      const std::uint32_t dist = c.rep[k];
      if (dist > i || c.repeat_index(dist) != k) continue;
      const std::uint32_t len = common_prefix(d + i - dist, d + i, rep_room);
      if (len < kMinLength) continue;
      CoderState next = c;
      next.to_front(k);
      next.after(CoderState::kRepeat);
      const float base = copy + p.is_repeat[st][1] + p.pick[st][k];
      if (len >= at_once) {
        reach(i + len, base + p.length[1][len], {len, dist}, next);
        taken = i + len;
        break;
      }
      for (std::uint32_t l = kMinLength; l <= len; ++l) reach(i + l, base + p.length[1][l], {l, dist}, next);
      repeated = std::max(repeated, len);
    }
    if (i < taken) continue;
    const float fresh = copy + p.is_repeat[st][0];
    if (const Match rm = matches.in_records(i); rm.length > repeated && c.repeat_index(rm.distance) < 0) {
      const std::uint32_t longest = std::min(rm.length, room);
      CoderState next = c;
      next.push(rm.distance);
      next.after(CoderState::kCopy);
      float dist[kLengthContexts];
      for (int lc = 0; lc < kLengthContexts; ++lc) dist[lc] = fresh + p.distance(rm.distance, lc);
      for (std::uint32_t l = std::max(kMinLength, repeated + 1); l <= longest; ++l)
        reach(i + l, dist[length_context(l)] + p.length[0][l], {l, rm.distance}, next);
    }
    std::uint32_t shorter = std::max(kMinLength - 1, repeated);
    for (const Match& m : found) {
      const std::uint32_t longest = std::min(m.length, room);
      if (longest > shorter && c.repeat_index(m.distance) < 0) {
        CoderState next = c;
        next.push(m.distance);
        next.after(CoderState::kCopy);
        float dist[kLengthContexts];
        for (int lc = 0; lc < kLengthContexts; ++lc) dist[lc] = fresh + p.distance(m.distance, lc);
        if (longest >= at_once) {
          reach(i + longest, dist[length_context(longest)] + p.length[0][longest], {longest, m.distance}, next);
          taken = i + longest;
          break;
        }
        for (std::uint32_t l = shorter + 1; l <= longest; ++l)
          reach(i + l, dist[length_context(l)] + p.length[0][l], {l, m.distance}, next);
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

}  // namespace

std::vector<Step> shortest_parse(std::span<const std::uint8_t> data, const MatchList& matches, int rounds) {
  std::vector<Step> best = greedy_parse(data, matches);
  std::size_t best_size = write_stream(data, best).bytes.size();
  const std::vector<Step>* last = &best;
  std::vector<Step> next;
  for (int r = 0; r < rounds; ++r) {
    next = cheapest_parse(data, matches, Prices(data, *last), r + 1 < rounds ? kQuickTake : kTakeAtOnce);
    const std::size_t size = write_stream(data, next).bytes.size();
    if (size >= best_size) break;
    best.swap(next);
    best_size = size;
  }
  return best;
}

}  // namespace kal::tools
