#pragma once
// The packed data read back on the host, symbol for symbol as the
// decompressor (unpack.asm) reads it: the format is packed_model.h's.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kal::tools {

struct ReadStream {
  bool ok = false;
  bool cut = false;  // the data ends before its end does
  std::string error;
  std::vector<std::uint8_t> image;
};

// Unpacks bits into at most max_image bytes. room says how far the image
// may run ahead of the data: the decompressor keeps the data room bytes up
// from the image's start, so a byte of the image written at or past room
// plus the bytes of the data it is done with would overwrite data not yet
// read, and such a stream is refused as damaged.
ReadStream read_stream(std::span<const std::uint8_t> bits, std::size_t max_image, std::size_t room);

}  // namespace kal::tools
