// Writes a file with every byte inverted (255 minus its value): the form in
// which kalvisto.ovl keeps the pager stub. With a third name, also the
// header that tells the program the stub it must accept: its length and
// checksum as stored.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/stub_mark.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s input output [mark-header]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& b : bytes) b = static_cast<char>(255 - static_cast<unsigned char>(b));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  if (argc == 4) {
    const kal::StubMark mark =
        kal::stub_mark_of(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::FILE* h = std::fopen(argv[3], "w");
    if (!h) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
      return 1;
    }
    std::fprintf(h,
                 "#pragma once\n"
                 "// Made by the build from kalvisto.ovl as it was built: the stub the\n"
                 "// program accepts.\n"
                 "#include \"app/stub_mark.h\"\n\n"
                 "namespace kal {\n"
                 "inline constexpr StubMark kBuiltStub = {%luu, 0x%08lXu};\n"
                 "}  // namespace kal\n",
                 static_cast<unsigned long>(mark.length), static_cast<unsigned long>(mark.sum));
    if (std::fclose(h) != 0) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
      return 1;
    }
  }
  return 0;
}
