#include "packed_stream.h"

#include <algorithm>

namespace kal::tools {

namespace {

struct Encoding {
  packed::RangeEncoder& rc;
  int bit(packed::Prob& p, int b) {
    rc.bit(p, b);
    return b;
  }
  std::uint32_t plain(std::uint32_t v, int n) {
    rc.plain(v, n);
    return v;
  }
};

}  // namespace

PackedStream write_stream(std::span<const std::uint8_t> image, std::span<const Step> steps) {
  PackedStream out;
  packed::RangeEncoder rc;
  Encoding io{rc};
  packed::Model model;
  packed::CoderState state;
  std::size_t pos = 0;
  for (const Step& s : steps) {
    // The decompressor writes the step's bytes having taken in at least
    // what the steps before needed.
    const std::size_t taken = rc.bytes_read();
    packed::code_step(io, model, state, s, image.data(), pos);
    pos += s.length ? s.length : 1;
    if (pos > taken) out.lead = std::max(out.lead, pos - taken);
  }
  packed::code_step(io, model, state, packed::kEndMark, image.data(), pos);
  out.bytes = rc.finish();
  return out;
}

}  // namespace kal::tools
