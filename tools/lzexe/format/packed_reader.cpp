#include "packed_reader.h"

#include <array>

#include "packed_stream.h"

namespace kal::tools {

namespace {

using namespace packed;

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // False when the data ends first.
  bool get(int bits, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < bits; ++i) {
      if (left_ == 0) {
        if (at_ + 2 > bytes_.size()) return false;
        word_ = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        left_ = 16;
      }
      --left_;
      value = (value << 1) | ((word_ >> left_) & 1u);
      ++count_;
    }
    return true;
  }
  std::uint64_t bit_count() const { return count_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::uint16_t word_ = 0;
  int left_ = 0;
  std::uint64_t count_ = 0;
};

// A canonical code as the decompressor walks it: for each length the
// number of codes, and the symbols in code order.
class Decoder {
 public:
  // False for lengths that no prefix code has (more codes than fit).
  bool build(std::span<const std::uint8_t> lengths) {
    count_.fill(0);
    symbols_.clear();
    for (std::uint8_t l : lengths) ++count_[l];
    count_[0] = 0;
    std::int64_t room = 1;
    for (int l = 1; l <= kMaxBits; ++l) {
      room = 2 * room - count_[static_cast<std::size_t>(l)];
      if (room < 0) return false;
    }
    for (int l = 1; l <= kMaxBits; ++l)
      for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] == l) symbols_.push_back(static_cast<int>(s));
    return true;
  }
  // The next symbol, or -1 when the data ends or holds no code of this one.
  int decode(BitReader& in) const {
    std::int32_t code = 0;  // less the first code of its length
    std::size_t first = 0;  // index of the first symbol of the length
    for (int l = 1; l <= kMaxBits; ++l) {
      std::uint32_t bit;
      if (!in.get(1, bit)) return -1;
      code = 2 * code + static_cast<std::int32_t>(bit);
      const std::int32_t n = count_[static_cast<std::size_t>(l)];
      if (code < n) return symbols_[first + static_cast<std::size_t>(code)];
      code -= n;
      first += static_cast<std::size_t>(n);
    }
    return -1;
  }

 private:
  std::array<std::int32_t, kMaxBits + 1> count_{};
  std::vector<int> symbols_;
};

}  // namespace

ReadStream read_stream(std::span<const std::uint8_t> bits, std::size_t max_image, std::size_t room) {
  ReadStream r;
  const char* cut = "the packed data is cut short";
  auto fail = [&](const char* why) {
    r.error = why;
    r.cut = why == cut;
    r.image.clear();
    return r;
  };
  const char* damaged = "the packed data is damaged";
  BitReader in(bits);
  Repeats reps;
  Decoder litlen, dist, cl;
  std::vector<std::uint8_t>& out = r.image;
  for (bool last = false; !last;) {
    std::uint32_t v, hlit, hdist, hclen;
    if (!in.get(1, v) || !in.get(5, hlit) || !in.get(6, hdist) || !in.get(4, hclen)) return fail(cut);
    last = v != 0;
    hlit += 257;
    hdist += 1;
    hclen += 4;
    if (hlit > kLitLenSymbols || hdist > kDistSymbols) return fail(damaged);
    std::array<std::uint8_t, kCodeLengthSymbols> cl_lengths{};
    for (std::uint32_t i = 0; i < hclen; ++i) {
      if (!in.get(3, v)) return fail(cut);
      cl_lengths[static_cast<std::size_t>(kLengthOrder[i])] = static_cast<std::uint8_t>(v);
    }
    if (!cl.build(cl_lengths)) return fail(damaged);
    std::vector<std::uint8_t> row;
    while (row.size() < hlit + hdist) {
      const int s = cl.decode(in);
      if (s < 0) return fail(bits.size() * 8 <= in.bit_count() ? cut : damaged);
      std::uint32_t times = 1;
      std::uint8_t length = static_cast<std::uint8_t>(s);
      if (s == 16) {
        if (row.empty() || !in.get(2, times)) return fail(row.empty() ? damaged : cut);
        times += 3;
        length = row.back();
      } else if (s == 17 || s == 18) {
        if (!in.get(s == 17 ? 3 : 7, times)) return fail(cut);
        times += s == 17 ? 3 : 11;
        length = 0;
      }
      if (row.size() + times > hlit + hdist) return fail(damaged);
      row.insert(row.end(), times, length);
    }
    if (!litlen.build(std::span(row).first(hlit)) || !dist.build(std::span(row).subspan(hlit))) return fail(damaged);

    for (;;) {
      const int s = litlen.decode(in);
      if (s < 0) return fail(bits.size() * 8 <= in.bit_count() ? cut : damaged);
      if (s == kEnd) break;
      std::uint32_t length = 1;
      if (s < 256) {
        if (out.size() >= max_image) return fail("the packed data unpacks to more than DOS memory holds");
        out.push_back(static_cast<std::uint8_t>(s));
      } else {
        const int lc = s - 257;
        std::uint32_t extra;
        if (!in.get(length_extra_bits(lc), extra)) return fail(cut);
        length = length_of(lc, extra);
        const int ds = dist.decode(in);
        if (ds < 0) return fail(bits.size() * 8 <= in.bit_count() ? cut : damaged);
        std::uint32_t d;
        if (ds < kRepeats) {
          d = ds == 0 ? reps.last : reps.before;
        } else {
          const int dc = ds - kRepeats;
          if (!in.get(distance_extra_bits(dc), extra)) return fail(cut);
          d = distance_of(dc, extra);
        }
        if (d > out.size()) return fail(damaged);
        if (out.size() + length > max_image) return fail("the packed data unpacks to more than DOS memory holds");
        reps.use(d);
        const std::size_t from = out.size() - d;
        for (std::uint32_t k = 0; k < length; ++k) out.push_back(out[from + k]);
      }
      // The decompressor is done with every whole word it has read.
      if (out.size() > room + in.bit_count() / 16 * 2) return fail(damaged);
    }
  }
  r.ok = true;
  return r;
}

}  // namespace kal::tools
