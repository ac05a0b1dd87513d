#pragma once
// What the packed data says, decision by decision: one definition for the
// packer, the host-side reader and the parser's prices, each of which runs
// it with its own Io (the range coder's encoder, its decoder, a counter).
// unpack.asm decodes the same decisions in the same order.
//
// The data is a row of steps, each a literal byte or a copy of earlier
// bytes of the image, ended by a copy from further back than any can be.
// A step starts with the decision match (1) or literal (0), in the context
// of the kind of the last two steps. A literal's bits are coded most
// significant first, in the context of the byte before it (its top two
// bits); right after a copy, while its bits agree with those of the byte
// the last distance points at, in that byte's context too. A copy is a
// repeat (1) of one of the last four distances or a new one (0). A repeat
// says which: the last (0), else the one before (0), else the third (0)
// or the fourth (1); it moves to the front of the four. Then the length.
// A new distance comes after its length; it goes to the front and the
// fourth drops out.
//
// Lengths 2 to 273, v = length - 2: a 0 and three bits of v (0-7), or a
// 1, a 0 and three bits of v - 8, or 1, 1 and eight bits of v - 16; new
// copies and repeats have codes of their own.
//
// A new distance d first says whether it is a whole number of records
// (80 bytes) from 160 bytes on; then v = d - 1, or v = d / 80 - 2 for such
// a distance. Its slot s is the bit length of v and the bit after its
// top one: v < 4 is its own slot; else with e = bit length - 2, s = 2e + 2
// + the bit below the top, and v = (2 + s % 2) << e, plus e extra bits.
// The slot is coded in six bits (five for records) in the context of the
// length (2, 3, 4, more); extra bits of slots below 14 in a code of their
// own slot, least significant first; from slot 14 on, the extra bits
// above the lowest four with a probability of one half, most significant
// first, then the lowest four least significant first in a code of their
// own. The end is a new distance of v = 2^20.
//
// Contexts reset for nothing: the four distances start as 1, the steps
// before the first as literals.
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
inline constexpr std::uint32_t kRecordsFrom = kRecord;
inline constexpr int kStates = 2;
inline constexpr int kLengthContexts = 4;
inline constexpr int kSlotBits = 6;

// All the probabilities, one table.
struct Model {
  Prob is_match[kStates];
  Prob is_repeat[kStates];
  Prob repeat_pick[3][kStates];
  Prob literal[8][0x300];  // by the byte before; from 0x100, after a copy
  struct Lengths {
    Prob low[16], high[256];
  } length[2];  // new copies, repeats
  Prob records[kLengthContexts];
  Prob slot[2][kLengthContexts][1 << kSlotBits];  // distances, records

  Model() {
    Prob* p = first();
    for (std::size_t i = 0; i < size(); ++i) p[i] = kProbStart;
  }
  Prob* first() { return reinterpret_cast<Prob*>(this); }
  static constexpr std::size_t size() { return sizeof(Model) / sizeof(Prob); }
};
static_assert(std::is_standard_layout_v<Model> && sizeof(Model) % sizeof(Prob) == 0);

struct Slot {
  int slot, extra_bits;
  std::uint32_t extra;
};
inline Slot slot_of(std::uint32_t v) {
  const int e = std::max(0, static_cast<int>(std::bit_width(v)) - 1 - 1);
  return {(e << 1) + static_cast<int>(v >> e), e, v & ((1u << e) - 1)};
}
inline int extra_bits_of(int slot) { return slot < (2 << 1) ? 0 : (slot >> 1) - 1; }
inline std::uint32_t slot_base(int slot) {
  const int e = extra_bits_of(slot);
  return static_cast<std::uint32_t>(slot - (e << 1)) << e;
}
inline int length_context(std::uint32_t length) { return static_cast<int>(std::min<std::uint32_t>(length, 5) - 2); }
inline int literal_context(std::uint8_t b) {
  if (b == 32) return 0;
  if (b >= 'a' && b <= 'z') return 1;
  if (b >= 'A' && b <= 'Z') return 2;
  if (b >= '0' && b <= '9') return 3;
  if (b == '.' || b == ',' || b == ';' || b == ':' || b == '!' || b == '?') return 4;
  if (b == '(' || b == '[' || b == '{' || b == '<' || b == '"' || b == '\'' || b=='`') return 5;
  if (b >= 128) return 6;
  return 7;
}
inline bool in_records(std::uint32_t d) { return d % kRecord == 0 && d >= kRecordsFrom; }

// The state the decisions are coded in: the kinds of the last two steps,
// the last four distances.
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

template <class Io>
std::uint32_t code_length(Io& io, Model::Lengths& m, std::uint32_t length) {
  const std::uint32_t v = length - kMinLength;
  const std::uint32_t low = code_tree(io, m.low, 4, std::min<std::uint32_t>(v, 15));
  if (low < 15) return kMinLength + low;
  return kMinLength + 15 + code_tree(io, m.high, 8, v - 15);
}

// v of a new distance, or of one in records (which = 1).
template <class Io>
std::uint32_t code_distance_value(Io& io, Model& m, int which, int length_ctx, std::uint32_t v) {
  const Slot s = slot_of(v);
  const int slot = static_cast<int>(code_tree(io, m.slot[which][length_ctx], kSlotBits, static_cast<std::uint32_t>(s.slot)));
  const std::uint32_t extra = io.plain(s.extra, extra_bits_of(slot));
  return slot_base(slot) + extra;
}

// The end as it is coded, and what a decoded step is when it is no step:
// the end, or a distance that no stream of the packer has (a damaged one).
inline constexpr Step kEndMark{kMinLength, kEndDistance};
// (No step has length 1.)
inline constexpr Step kEndStep{1, 0};
inline constexpr Step kBadStep{1, 1};

// One step, coded (an encoder's or counter's Io: s says what) or decoded
// (a decoder's Io: s says nothing). done holds the image before pos.
template <class Io>
Step code_step(Io& io, Model& m, CoderState& c, Step s, const std::uint8_t* done, std::size_t pos) {
  const int st = c.state;
  if (!io.bit(m.is_match[st], s.length != 0)) {
    const std::uint8_t before = pos ? done[pos - 1] : 0;
    Prob* p = m.literal[literal_context(before)];
    std::uint32_t node = 1;
    if (!c.after_literal()) {
      const std::uint32_t match = c.rep[0] <= pos ? done[pos - c.rep[0]] : 0;
      for (int i = 7; i >= 0; --i) {
        const int mb = (match >> i) & 1;
        const int b = io.bit(p[0x100 + (mb << 8) + node], (s.value >> i) & 1);
        node = 2 * node + static_cast<std::uint32_t>(b);
        if (b != mb) {
          for (--i; i >= 0; --i) node = 2 * node + static_cast<std::uint32_t>(io.bit(p[node], (s.value >> i) & 1));
          break;
        }
      }
    } else {
      for (int i = 7; i >= 0; --i) node = 2 * node + static_cast<std::uint32_t>(io.bit(p[node], (s.value >> i) & 1));
    }
    c.after(CoderState::kLiteral);
    return {0, node - 0x100};
  }
  const int rep = c.repeat_index(s.value);
  if (io.bit(m.is_repeat[st], rep >= 0)) {
    int i = 0;
    while (i < kRepeats - 1 && io.bit(m.repeat_pick[i][st], rep > i)) ++i;
    c.to_front(i);
    c.after(CoderState::kRepeat);
    return {code_length(io, m.length[1], s.length), c.rep[0]};
  }
  const std::uint32_t length = code_length(io, m.length[0], s.length);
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
