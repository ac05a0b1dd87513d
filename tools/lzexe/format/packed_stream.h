#pragma once
// The packed data as the packer writes it: the steps of a parse, range
// coded decision by decision as packed_model.h defines them, then the end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "packed_model.h"

namespace kal::tools {

struct PackedStream {
  std::vector<std::uint8_t> bytes;
  // The most the unpacked image ever runs ahead of the bytes of the stream
  // the decompressor has taken in, so data that begins this many bytes up
  // from the image is never overwritten unread.
  std::size_t lead = 0;
};

// The stream of the steps, which make up image.
PackedStream write_stream(std::span<const std::uint8_t> image, std::span<const Step> steps);

}  // namespace kal::tools
