// The host-side unpacker of packed programs, on any bytes: a whole file
// (one that starts with MZ, as the seed does) or the packed data alone
// behind no head. Nothing is read outside the bytes given (AddressSanitizer
// sees their exact end), an image never grows past DOS memory, a refusal
// says why and gives no image, and the same bytes unpack the same twice.
//
// Input: a file; when it does not start with MZ, its first byte sets how
// far the image may run ahead of the data (in 256-byte steps) and the rest
// is the packed data.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "lzexe/packed_program.h"
#include "packed_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  // A copy of just the bytes given, so a read past them is seen.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::span<const std::uint8_t> in(bytes);
  const tools::UnpackedProgram p = tools::unpack_program(in);
  expect(p.ok || (!p.error.empty() && p.image.empty()), "a refusal gives a reason and no image");
  expect(p.image.size() <= tools::kMaxImage, "the image fits DOS memory");
  expect(p.ok == tools::is_packed_program(in) || !p.ok, "what unpacks is a packed program");
  const tools::UnpackedProgram again = tools::unpack_program(in);
  expect(again.ok == p.ok && again.image == p.image, "the same bytes unpack the same");
  if (size >= 1 && !(size >= 2 && data[0] == 'M' && data[1] == 'Z')) {
    const std::span<const std::uint8_t> bits = in.subspan(1);
    const tools::ReadStream s = tools::read_stream(bits, tools::kMaxImage, std::size_t{data[0]} * 256);
    expect(s.ok || (!s.error.empty() && s.image.empty()), "a refused stream gives a reason and no image");
    expect(s.image.size() <= tools::kMaxImage, "the stream's image fits DOS memory");
  }
  return 0;
}
