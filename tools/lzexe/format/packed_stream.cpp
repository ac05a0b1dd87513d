#include "packed_stream.h"

#include <algorithm>
#include <bit>

#include "huffman.h"

namespace kal::tools {

namespace packed {

std::uint32_t length_of(int code, std::uint32_t extra) {
  if (code < 8) return kMinLength + static_cast<std::uint32_t>(code);
  const int e = length_extra_bits(code);
  return kMinLength + ((4u + static_cast<std::uint32_t>(code % 4)) << e | extra);
}

std::uint32_t distance_of(int code, std::uint32_t extra) {
  if (code < 4) return 1 + static_cast<std::uint32_t>(code);
  const int e = distance_extra_bits(code);
  return 1 + ((2u + static_cast<std::uint32_t>(code % 2)) << e | extra);
}

}  // namespace packed

namespace {

using namespace packed;

class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      word_ = static_cast<std::uint16_t>((word_ << 1) | ((value >> i) & 1));
      if (++n_ == 16) flush();
    }
    count_ += static_cast<std::uint64_t>(bits);
  }
  std::uint64_t bit_count() const { return count_; }
  std::vector<std::uint8_t> finish() {
    if (n_) {
      word_ = static_cast<std::uint16_t>(word_ << (16 - n_));
      flush();
    }
    return std::move(bytes_);
  }

 private:
  void flush() {
    bytes_.push_back(static_cast<std::uint8_t>(word_));
    bytes_.push_back(static_cast<std::uint8_t>(word_ >> 8));
    word_ = 0;
    n_ = 0;
  }
  std::vector<std::uint8_t> bytes_;
  std::uint16_t word_ = 0;
  int n_ = 0;
  std::uint64_t count_ = 0;
};

// A block's two codes and how they are written.
struct BlockCodes {
  std::vector<int> litlen, dist;
  int hlit = 0, hdist = 0, hclen = 0;
  struct Token {
    int symbol, extra_bits;
    std::uint32_t extra;
  };
  std::vector<Token> tokens;   // the code lengths in the code length code
  std::vector<int> cl_lengths;

  explicit BlockCodes(const SymbolCounts& counts) {
    std::array<std::uint64_t, kLitLenSymbols> ll = counts.litlen;
    ll[kEnd] = std::max<std::uint64_t>(ll[kEnd], 1);
    litlen = code_lengths(ll, kMaxBits);
    dist = code_lengths(counts.dist, kMaxBits);
    hlit = kLitLenSymbols;
    while (hlit > 257 && litlen[static_cast<std::size_t>(hlit - 1)] == 0) --hlit;
    hdist = kDistSymbols;
    while (hdist > 1 && dist[static_cast<std::size_t>(hdist - 1)] == 0) --hdist;
    std::vector<int> row(litlen.begin(), litlen.begin() + hlit);
    row.insert(row.end(), dist.begin(), dist.begin() + hdist);
    for (std::size_t i = 0; i < row.size();) {
      int v = row[i];
      std::size_t run = 1;
      while (i + run < row.size() && row[i + run] == v) ++run;
      i += run;
      if (v == 0) {
        for (; run >= 11; ) {
          std::size_t k = std::min<std::size_t>(run, 138);
          tokens.push_back({18, 7, static_cast<std::uint32_t>(k - 11)});
          run -= k;
        }
        if (run >= 3) {
          tokens.push_back({17, 3, static_cast<std::uint32_t>(run - 3)});
          run = 0;
        }
      } else {
        tokens.push_back({v, 0, 0});
        --run;
        for (; run >= 3;) {
          std::size_t k = std::min<std::size_t>(run, 6);
          tokens.push_back({16, 2, static_cast<std::uint32_t>(k - 3)});
          run -= k;
        }
      }
      for (; run > 0; --run) tokens.push_back({v, 0, 0});
    }
    std::array<std::uint64_t, 19> cl{};
    for (const Token& t : tokens) ++cl[static_cast<std::size_t>(t.symbol)];
    cl_lengths = code_lengths(cl, 7);
    hclen = 19;
    while (hclen > 4 && cl_lengths[static_cast<std::size_t>(kLengthOrder[hclen - 1])] == 0) --hclen;
  }

  int cl_length(int symbol) const { return cl_lengths[static_cast<std::size_t>(symbol)]; }

  std::uint64_t header_bits() const {
    std::uint64_t bits = 1 + 5 + 6 + 4 + 3 * static_cast<std::uint64_t>(hclen);
    for (const Token& t : tokens) bits += static_cast<std::uint64_t>(cl_length(t.symbol) + t.extra_bits);
    return bits;
  }

  void write_header(BitWriter& w, bool last) const {
    w.put(last ? 1 : 0, 1);
    w.put(static_cast<std::uint32_t>(hlit - 257), 5);
    w.put(static_cast<std::uint32_t>(hdist - 1), 6);
    w.put(static_cast<std::uint32_t>(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) w.put(static_cast<std::uint32_t>(cl_length(kLengthOrder[i])), 3);
    std::vector<std::uint32_t> codes = canonical_codes(cl_lengths);
    for (const Token& t : tokens) {
      w.put(codes[static_cast<std::size_t>(t.symbol)], cl_length(t.symbol));
      w.put(t.extra, t.extra_bits);
    }
  }
};

// The distance symbol of a match at distance d and its extra bits.
Code distance_symbol(std::uint32_t d, const Repeats& r) {
  const int rep = r.symbol_of(d);
  if (rep >= 0) return {rep, 0, 0};
  Code c = distance_code(d);
  c.symbol += kRepeats;
  return c;
}

}  // namespace

void SymbolCounts::add(const Step& s, Repeats& r) {
  if (s.length == 0) {
    ++litlen[s.value];
    return;
  }
  ++litlen[static_cast<std::size_t>(257 + length_code(s.length).symbol)];
  ++dist[static_cast<std::size_t>(distance_symbol(s.value, r).symbol)];
  r.use(s.value);
}

std::uint64_t block_bits(const SymbolCounts& counts) {
  BlockCodes codes(counts);
  std::uint64_t bits = codes.header_bits();
  for (std::size_t s = 0; s < kLitLenSymbols; ++s) {
    int extra = s > kEnd ? length_extra_bits(static_cast<int>(s) - 257) : 0;
    bits += counts.litlen[s] * static_cast<std::uint64_t>(codes.litlen[s] + extra);
  }
  bits += static_cast<std::uint64_t>(codes.litlen[kEnd]);
  for (std::size_t s = 0; s < kDistSymbols; ++s) {
    const int extra = s < kRepeats ? 0 : distance_extra_bits(static_cast<int>(s) - kRepeats);
    bits += counts.dist[s] * static_cast<std::uint64_t>(codes.dist[s] + extra);
  }
  return bits;
}

PackedStream write_stream(std::span<const Step> steps, std::span<const std::size_t> block_starts) {
  PackedStream out;
  BitWriter w;
  std::size_t written = 0;
  Repeats reps;
  for (std::size_t b = 0; b < block_starts.size(); ++b) {
    const std::size_t from = block_starts[b];
    const std::size_t to = b + 1 < block_starts.size() ? block_starts[b + 1] : steps.size();
    SymbolCounts counts;
    Repeats at_start = reps;
    counts.add(steps.subspan(from, to - from), at_start);
    BlockCodes codes(counts);
    codes.write_header(w, b + 1 == block_starts.size());
    std::vector<std::uint32_t> ll = canonical_codes(codes.litlen), dd = canonical_codes(codes.dist);
    for (std::size_t i = from; i < to; ++i) {
      const Step& s = steps[i];
      if (s.length == 0) {
        w.put(ll[s.value], codes.litlen[s.value]);
        written += 1;
      } else {
        Code lc = length_code(s.length), dc = distance_symbol(s.value, reps);
        reps.use(s.value);
        std::size_t sym = static_cast<std::size_t>(257 + lc.symbol);
        w.put(ll[sym], codes.litlen[sym]);
        w.put(lc.extra, lc.extra_bits);
        w.put(dd[static_cast<std::size_t>(dc.symbol)], codes.dist[static_cast<std::size_t>(dc.symbol)]);
        w.put(dc.extra, dc.extra_bits);
        written += s.length;
      }
      // The decompressor is done with every whole word it has read.
      std::size_t done = static_cast<std::size_t>(w.bit_count() / 16 * 2);
      if (written > done) out.lead = std::max(out.lead, written - done);
    }
    w.put(ll[kEnd], codes.litlen[kEnd]);
  }
  out.bytes = w.finish();
  return out;
}

}  // namespace kal::tools
