#pragma once
// What the packed data says, decision by decision: one definition for the
// packer, the host-side reader and the parser's prices, each of which runs
// it with its own Io (the range coder's encoder, its decoder, a counter).
// unpack.asm decodes the same decisions in the same order; each decision
// has a probability of its own for every context named here (Model).
//
// The data is a row of steps, each a literal byte or a copy of earlier
// bytes of the image, ended by a copy from further back than any can be.
// A step starts with the decision copy (1) or literal (0), in the context
// of whether the step before was a literal.
//
// A literal's eight bits come most significant first, down a tree of
// decisions: its top five in the context of the class of the byte before
// it (blank, small letter, capital, digit, one of .,;:!?, from 128 on,
// other), the last three in one tree for all. Right after a copy, the top
// five first go down a tree of their own in the context of the bits of
// the byte the last distance points at, as long as they agree with them;
// from the first that does not, the class's tree takes the rest of them.
//
// A copy is a repeat (1) of one of the last two distances or one with a
// new distance (0), both in the context of whether the step before was a
// literal. A repeat says which: the last (0) or the one before (1), which
// then becomes the last. Then its length. A new distance comes after its
// length; it becomes the last one, the last the one before.
//
// Lengths 2 to 272, v = length - 2: four bits of v up to 14, 15 for more,
// then seven bits and one more of v - 15 (the last bit one decision for all
// of them); new copies and repeats have four bits of their own.
//
// A new distance d first says whether it is a whole number of records (80
// bytes back, in the context of the length: 2, 3, 4, more); then v = d - 1,
// or v = d / 80 - 1 for a number of records. v's slot is v itself below 4;
// else with e = its bit length - 2, 2e + 2 + the bit below its top one;
// the slot says v's top two bits, and e plain bits the rest. The slot is
// coded in six bits in the context of the length, or for records in five
// bits of their own. The end is a new distance of 2^20, v = 2^20 - 1.
//
// At the start both distances are 1, the step before counts as a literal
// and the byte before as 0.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "range_coder.h"

namespace kal::tools {

// One step of a parse: a literal (length 0) or a copy.
struct Step {
  std::uint32_t length;
  std::uint32_t value;  // the literal byte, or the copy's distance
};

namespace packed {

inline constexpr std::uint32_t kMinLength = 2;
inline constexpr std::uint32_t kMaxLength = 272;
inline constexpr std::uint32_t kMaxDistance = (1u << 20) - 1;
inline constexpr std::uint32_t kEndDistance = 1u << 20;
inline constexpr int kRepeats = 2;
inline constexpr std::uint32_t kRecord = 80;
inline constexpr int kStates = 2;
inline constexpr int kClasses = 7;
inline constexpr std::uint32_t kClassNodes = 32;  // the literal's top five bits
inline constexpr int kLengthContexts = 4;
inline constexpr int kSlotBits = 6;
inline constexpr int kRecordSlotBits = 5;  // d / 80 < 2^14: slots below 28

// All the probabilities, one table.
struct Model {
  Prob is_match[kStates];
  Prob is_repeat[kStates];
  Prob repeat_pick[kRepeats - 1][kStates];
  Prob literal[kClasses][kClassNodes];  // the top five bits, by the class of the byte before
  Prob low_bits[0x100 - kClassNodes];   // the last three
  Prob matched[2][kClassNodes];  // right after a copy: by the bit of the byte the last distance points at
  Prob short_length[2][16];  // new copies, repeats
  Prob long_length[128];
  Prob long_last;  // the last bit of all of them
  Prob records[kLengthContexts];
  Prob slot[kLengthContexts][1 << kSlotBits];
  Prob record_slot[1 << kRecordSlotBits];

  Model() {
    Prob* p = first();
    for (std::size_t i = 0; i < size(); ++i) p[i] = kProbStart;
  }
  Prob* first() { return reinterpret_cast<Prob*>(this); }
  static constexpr std::size_t size() { return sizeof(Model) / sizeof(Prob); }
};
static_assert(std::is_standard_layout_v<Model> && sizeof(Model) % sizeof(Prob) == 0);

// A distance's v as its slot and the plain bits below its top two.
struct Slot {
  int slot, extra_bits;
  std::uint32_t extra;
};
inline Slot slot_of(std::uint32_t v) {
  const int e = std::max(0, static_cast<int>(std::bit_width(v)) - 2);
  return {2 * e + static_cast<int>(v >> e), e, v & ((1u << e) - 1)};
}
inline int extra_bits_of(int slot) { return slot < 4 ? 0 : slot / 2 - 1; }
inline std::uint32_t slot_base(int slot) {
  const int e = extra_bits_of(slot);
  return static_cast<std::uint32_t>(slot - 2 * e) << e;
}
inline int length_context(std::uint32_t length) { return static_cast<int>(std::min<std::uint32_t>(length, 5) - 2); }
inline int literal_context(std::uint8_t b) {
  if (b == ' ') return 0;
  if (b >= 'a' && b <= 'z') return 1;
  if (b >= 'A' && b <= 'Z') return 2;
  if (b >= '0' && b <= '9') return 3;
  if (b == '.' || b == ',' || b == ';' || b == ':' || b == '!' || b == '?') return 4;
  if (b >= 128) return 5;
  return 6;
}
inline bool in_records(std::uint32_t d) { return d % kRecord == 0; }

// The state the decisions are coded in: whether the last step was a
// literal, the last two distances.
struct CoderState {
  enum Kind { kLiteral, kCopy, kRepeat };
  int state = 0;
  std::uint32_t rep[kRepeats] = {1, 1};
  void after(Kind k) { state = k ? 1 : 0; }
  bool after_literal() const { return state == 0; }
  int repeat_index(std::uint32_t d) const {
    for (int i = 0; i < kRepeats; ++i)
      if (rep[i] == d) return i;
    return -1;
  }
  void to_front(int i) {
    const std::uint32_t d = rep[i];
    for (; i > 0; --i) rep[i] = rep[i - 1];
    rep[0] = d;
  }
  void push(std::uint32_t d) {
    for (int i = kRepeats - 1; i > 0; --i) rep[i] = rep[i - 1];
    rep[0] = d;
  }
};

// v (n bits) most significant bit first; the probabilities of node m at p[m].
template <class Io>
std::uint32_t code_tree(Io& io, Prob* p, int n, std::uint32_t v) {
  std::uint32_t m = 1;
  for (int i = n - 1; i >= 0; --i) m = 2 * m + static_cast<std::uint32_t>(io.bit(p[m], (v >> i) & 1));
  return m - (1u << n);
}

// The length of a new copy (kind 0) or of a repeat (1).
template <class Io>
std::uint32_t code_length(Io& io, Model& m, int kind, std::uint32_t length) {
  const std::uint32_t v = length - kMinLength;
  const std::uint32_t low = code_tree(io, m.short_length[kind], 4, std::min<std::uint32_t>(v, 15));
  if (low < 15) return kMinLength + low;
  const std::uint32_t w = v - 15;
  const std::uint32_t top = code_tree(io, m.long_length, 7, w >> 1);
  return kMinLength + 15 + (top << 1 | static_cast<std::uint32_t>(io.bit(m.long_last, w & 1)));
}

// v of a new distance, or of one in records (which = 1).
template <class Io>
std::uint32_t code_distance_value(Io& io, Model& m, int which, int length_ctx, std::uint32_t v) {
  const Slot s = slot_of(v);
  const int slot = static_cast<int>(which ? code_tree(io, m.record_slot, kRecordSlotBits, static_cast<std::uint32_t>(s.slot))
                                          : code_tree(io, m.slot[length_ctx], kSlotBits, static_cast<std::uint32_t>(s.slot)));
  const std::uint32_t extra = io.plain(s.extra, extra_bits_of(slot));
  return slot_base(slot) + extra;
}

// The end as it is coded, and what a decoded step is when it is no step:
// the end, or a distance that no stream of the packer has (a damaged one).
inline constexpr Step kEndMark{kMinLength, kEndDistance};
// (No step has length 1.)
inline constexpr Step kEndStep{1, 0};
inline constexpr Step kBadStep{1, 1};

// A literal at pos after a step of kind state, its bits most significant
// first, in the context of the class of the byte before; right after a
// copy, while they agree with those of the byte the last distance points
// at, in that byte's context too.
template <class Io>
std::uint32_t code_literal(Io& io, Model& m, int state, std::uint8_t byte, const std::uint8_t* done, std::size_t pos,
                           std::uint32_t last = 0) {
  const int ctx = literal_context(pos ? done[pos - 1] : 0);
  std::uint32_t node = 1;
  int i = 7;
  if (state != 0) {
    const std::uint32_t match = last <= pos ? done[pos - last] : 0;
    for (; node < kClassNodes; --i) {
      const std::uint32_t mb = (match >> i) & 1;
      const int b = io.bit(m.matched[mb][node], (byte >> i) & 1);
      node = 2 * node + static_cast<std::uint32_t>(b);
      if (static_cast<std::uint32_t>(b) != mb) {
        --i;
        break;
      }
    }
  }
  for (; node < kClassNodes; --i) node = 2 * node + static_cast<std::uint32_t>(io.bit(m.literal[ctx][node], (byte >> i) & 1));
  for (; i >= 0; --i) node = 2 * node + static_cast<std::uint32_t>(io.bit(m.low_bits[node - kClassNodes], (byte >> i) & 1));
  return node - 0x100;
}

// One step, coded (an encoder's or counter's Io: s says what) or decoded
// (a decoder's Io: s says nothing). done holds the image before pos.
template <class Io>
Step code_step(Io& io, Model& m, CoderState& c, Step s, const std::uint8_t* done, std::size_t pos) {
  const int st = c.state;
  if (!io.bit(m.is_match[st], s.length != 0)) {
    const std::uint32_t byte = code_literal(io, m, st, static_cast<std::uint8_t>(s.value), done, pos, c.rep[0]);
    c.after(CoderState::kLiteral);
    return {0, byte};
  }
  const int rep = c.repeat_index(s.value);
  if (io.bit(m.is_repeat[st], rep >= 0)) {
    int i = 0;
    while (i < kRepeats - 1 && io.bit(m.repeat_pick[i][st], rep > i)) ++i;
    c.to_front(i);
    c.after(CoderState::kRepeat);
    return {code_length(io, m, 1, s.length), c.rep[0]};
  }
  const std::uint32_t length = code_length(io, m, 0, s.length);
  const int lc = length_context(length);
  const std::uint32_t d = s.value;
  std::uint64_t got;
  if (io.bit(m.records[lc], in_records(d))) {
    got = (std::uint64_t{code_distance_value(io, m, 1, lc, d / kRecord - 1)} + 1) * kRecord;
  } else {
    got = std::uint64_t{code_distance_value(io, m, 0, lc, d - 1)} + 1;
  }
  if (got > kMaxDistance) return got == kEndDistance ? kEndStep : kBadStep;
  c.push(static_cast<std::uint32_t>(got));
  c.after(CoderState::kCopy);
  return {length, static_cast<std::uint32_t>(got)};
}

}  // namespace packed
}  // namespace kal::tools
