// mkchecksum: writes the checksum file for a program file, the four lines the
// self-test compares at start-up: byte sum plus the fixed addend, length,
// packed DOS date and time stamp in universal time, overlay length 0.
//
//   mkchecksum PROGRAM CHECKSUMFILE
//
// A host tool of the build: it reads the host file directly.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "selftest/block_sum.h"
#include "selftest/checksum_file.h"

namespace {

// DOS sizes stop at 2^31 - 1, and so does the length the self-test sees.
constexpr std::uint64_t kDosSizeCap = 0x7FFFFFFFu;

int fail(const char* what, const char* path) {
  std::cerr << "mkchecksum: " << what << ": " << path << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkchecksum PROGRAM CHECKSUMFILE\n";
    return 2;
  }
  const char* program = argv[1];
  const char* target = argv[2];

  struct stat st {};
  if (stat(program, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file", program);

  std::ifstream in(program, std::ios::binary);
  if (!in) return fail("cannot read", program);
  std::uint32_t sum = 0;
  std::uint64_t length = 0;
  std::vector<char> block(1 << 16);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    auto got = static_cast<std::size_t>(in.gcount());
    sum += kal::block_sum(reinterpret_cast<const std::uint8_t*>(block.data()), got);
    length += got;
  }
  if (in.bad()) return fail("read error", program);

  kal::ChecksumValues v;
  v.sum = kal::stored_sum(sum);
  v.length = static_cast<std::int32_t>(length > kDosSizeCap ? kDosSizeCap : length);
  v.stamp = kal::dos_stamp_of(st.st_mtime, kal::StampZone::universal);
  v.overlay_length = 0;

  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << kal::checksum_file_text(v);
  out.close();
  if (!out) return fail("cannot write", target);
  return 0;
}
