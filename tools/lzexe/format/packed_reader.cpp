#include "packed_reader.h"

#include <memory>

#include "packed_model.h"

namespace kal::tools {

namespace {

using namespace packed;

// The range coder's decoder, as unpack.asm runs it; past the end of the
// data it takes in zeros and says it was cut.
class Decoding {
 public:
  explicit Decoding(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | next();
  }
  int bit(Prob& p, int) {
    while (range_ < kTop) {
      range_ <<= 8;
      code_ = (code_ << 8) | next();
    }
    const std::uint32_t bound = (range_ >> 16) * p;
    int b;
    if (code_ < bound) {
      range_ = bound;
      b = 0;
    } else {
      code_ -= bound;
      range_ -= bound;
      b = 1;
    }
    adapt(p, b);
    return b;
  }
  std::uint32_t plain(std::uint32_t, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n % 8; ++i) {
      if (plain_left_ == 0) {
        plain_ = next();
        plain_left_ = 8;
      }
      --plain_left_;
      v = (v << 1) | ((plain_ >> plain_left_) & 1);
    }
    for (int i = 0; i < n / 8; ++i) v = (v << 8) | next();
    return v;
  }
  bool cut() const { return taken_ > bytes_.size(); }
  // Bytes taken in so far, as unpack.asm counts them.
  std::size_t taken() const { return taken_; }
  // A stream of the packer keeps code below range; one that does not is
  // no such stream.
  bool sound() const { return code_ < range_; }

 private:
  std::uint32_t next() {
    const std::size_t at = taken_++;
    return at < bytes_.size() ? bytes_[at] : 0;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t taken_ = 0;
  std::uint32_t code_ = 0, range_ = 0xFFFFFFFF;
  std::uint32_t plain_ = 0;
  int plain_left_ = 0;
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
  const char* too_large = "the packed data unpacks to more than DOS memory holds";
  Decoding in(bits);
  if (!in.sound()) return fail(damaged);
  auto model = std::make_unique<Model>();
  CoderState state;
  std::vector<std::uint8_t>& out = r.image;
  for (;;) {
    const std::size_t taken = in.taken();
    const Step s = code_step(in, *model, state, Step{0, 0}, out.data(), out.size());
    if (in.cut()) return fail(cut);
    if (!in.sound() || (s.length == kBadStep.length && s.value == kBadStep.value)) return fail(damaged);
    if (s.length == kEndStep.length) break;
    if (s.length == 0) {
      if (out.size() >= max_image) return fail(too_large);
      out.push_back(static_cast<std::uint8_t>(s.value));
    } else {
      if (s.value > out.size()) return fail(damaged);
      if (out.size() + s.length > max_image) return fail(too_large);
      const std::size_t from = out.size() - s.value;
      for (std::uint32_t k = 0; k < s.length; ++k) out.push_back(out[from + k]);
    }
    // The decompressor writes the step having taken in at least what the
    // steps before it needed.
    if (out.size() > room + taken) return fail(damaged);
  }
  r.ok = true;
  return r;
}

}  // namespace kal::tools
