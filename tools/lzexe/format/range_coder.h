#pragma once
// The coder of the packed data, as the decompressor (unpack.asm) decodes
// it: decisions are bits coded with adaptive probabilities by a binary
// range coder (32 bits of range and code, a byte in at a time); plain bits
// (a probability of one half) are stored as they are, eight to a byte,
// most significant first. Both kinds of byte share one row of bytes, each
// where the decoder first needs it.
//
// A probability p (31 to 65505) is that of a 0 bit, in units of 2^-16.
// With range r, the 0 bit takes the lower bound = (r >> 16) * p of the
// range, the 1 bit the rest. A 0 then moves p up by (65536 - p) >> 5, a 1
// moves it down by p >> 5, so p stays within its bounds and both parts of
// a range of at least 2^24 are never empty. Before each decision the
// decoder grows a range below 2^24 by a byte: range <<= 8, and the next
// byte of the range coder comes into the low end of its code. Its code
// starts as the first four bytes of the data, most significant first; the
// encoder ends with the bytes of its low end that the decoder still takes
// in. Plain bits come n at a time: the top n % 8 of them each the next bit
// of the byte of plain bits last taken in (the decoder takes in a new such
// byte when none of its bits are left), then n / 8 whole bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kal::tools::packed {

using Prob = std::uint16_t;
inline constexpr Prob kProbStart = 0x8000;
inline constexpr int kMoveBits = 5;
inline constexpr std::uint32_t kTop = 1u << 24;

inline void adapt(Prob& p, int bit) {
  if (bit)
    p = static_cast<Prob>(p - (p >> kMoveBits));
  else
    p = static_cast<Prob>(p + ((0x10000u - p) >> kMoveBits));
}

class RangeEncoder {
 public:
  RangeEncoder() : order_(4, kCoded) {}
  void bit(Prob& p, int b) {
    // The decoder takes in the bytes the last decision left here.
    order_.insert(order_.end(), pending_, kCoded);
    pending_ = 0;
    const std::uint32_t bound = (range_ >> 16) * p;
    if (b) {
      add(bound);
      range_ -= bound;
    } else {
      range_ = bound;
    }
    adapt(p, b);
    while (range_ < kTop) {
      range_ <<= 8;
      coded_.push_back(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
      ++pending_;
    }
  }
  // n bits of v, most significant first: the top n % 8 among the plain
  // bits, then n / 8 whole bytes.
  void plain(std::uint32_t v, int n) {
    for (int i = n - 1; i >= n / 8 * 8; --i) {
      if (plain_bits_ % 8 == 0) {
        order_.push_back(kPlain);
        bits_at_ = plain_.size();
        plain_.push_back(0);
      }
      plain_[bits_at_] = static_cast<std::uint8_t>(plain_[bits_at_] | ((v >> i) & 1) << (7 - plain_bits_ % 8));
      ++plain_bits_;
    }
    for (int i = n / 8 - 1; i >= 0; --i) {
      order_.push_back(kPlain);
      plain_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  }
  // The bytes the decoder has taken in so far.
  std::size_t bytes_read() const { return order_.size(); }
  std::vector<std::uint8_t> finish() {
    for (int i = 0; i < 4; ++i) {
      coded_.push_back(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
    }
    std::vector<std::uint8_t> out;
    out.reserve(order_.size());
    std::size_t c = 0, p = 0;
    for (const Kind k : order_) out.push_back(k == kCoded ? coded_[c++] : plain_[p++]);
    return out;
  }

 private:
  enum Kind : std::uint8_t { kCoded, kPlain };
  // low += v, the carry running into the bytes shifted out.
  void add(std::uint32_t v) {
    const std::uint32_t before = low_;
    low_ += v;
    if (low_ < before)
      for (std::size_t i = coded_.size(); i-- > 0;)
        if (++coded_[i] != 0) break;
  }

  std::uint32_t low_ = 0, range_ = 0xFFFFFFFF;
  std::vector<std::uint8_t> coded_, plain_;
  std::vector<Kind> order_;  // the decoder's order of the bytes
  std::size_t pending_ = 0;
  std::uint64_t plain_bits_ = 0;
  std::size_t bits_at_ = 0;  // the byte of plain bits being filled
};

}  // namespace kal::tools::packed
