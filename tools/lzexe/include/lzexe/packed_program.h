#pragma once
// A program packed by lzexe.exe, unpacked on the host: the same code that
// defines the packed format for the packer (library kal_packed_format).
//
// unpack_program takes the bytes of a file as lzexe.exe writes it and gives
// back the original program's load image, byte for byte what the
// decompressor leaves in DOS memory before it starts the program, with the
// original entry point, stack and relocations. A file that is no packed
// program, or one that is cut or damaged, gives ok = false and a short
// reason; no input reads outside the bytes given, and the image never
// grows beyond kMaxImage.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kal::tools {

struct UnpackedProgram {
  bool ok = false;
  bool cut = false;                // not ok as the file ends too soon
  std::string error;               // why not, when !ok (English, lower case)
  std::vector<std::uint8_t> image; // the original load image
  // Relative to the image's first paragraph, as in an EXE header.
  std::uint16_t ip = 0, cs = 0, ss = 0, sp = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations;  // (offset, segment)
};

// The most a packed program unpacks to: DOS memory below 640 KB.
inline constexpr std::size_t kMaxImage = 0xA0000;

// True when the file starts as a program packed by lzexe.exe (its EXE
// header and the decompressor's magic); says nothing of the rest, which
// may be cut short.
bool is_packed_program(std::span<const std::uint8_t> file);

UnpackedProgram unpack_program(std::span<const std::uint8_t> file);

}  // namespace kal::tools
