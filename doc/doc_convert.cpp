// Turns the manual, kept as UTF-8 text in the source tree, into the file
// that ships beside the program: code page 437, CR LF line ends, at most
// 78 characters a line, so that it reads well in the pager.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/cp437.h"

namespace {

constexpr int kMaxColumns = 78;

bool decode(const std::string& in, std::size_t& i, char32_t& u) {
  auto b = static_cast<unsigned char>(in[i]);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + extra >= in.size() + (extra == 0)) return false;  // cut off at the end
  u = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(in[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    u = (u << 6) | (c & 0x3F);
  }
  i += 1 + extra;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: doc_convert manual.txt kalvisto.doc\n";
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  if (!f) {
    std::cerr << argv[1] << ": cannot read\n";
    return 1;
  }
  std::string in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string out;
  int line = 1, column = 0;
  for (std::size_t i = 0; i < in.size();) {
    char32_t u = 0;
    if (!decode(in, i, u)) {
      std::cerr << argv[1] << ":" << line << ": invalid UTF-8\n";
      return 1;
    }
    if (u == '\r') continue;
    if (u == '\n') {
      out += "\r\n";
      ++line;
      column = 0;
      continue;
    }
    int code = kal::unicode_to_cp437(u);
    // Control characters would be blanks in the pager and Ctrl-Z would end it.
    if (code < 0 || code < 32) {
      std::cerr << argv[1] << ":" << line << ": character U+" << std::hex << static_cast<unsigned>(u)
                << std::dec << " has no place in the manual\n";
      return 1;
    }
    if (++column > kMaxColumns) {
      std::cerr << argv[1] << ":" << line << ": longer than " << kMaxColumns << " characters\n";
      return 1;
    }
    out += static_cast<char>(code);
  }
  if (column > 0) out += "\r\n";
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o << out;
  if (!o.flush()) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
