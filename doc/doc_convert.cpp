// Turns the manual, kept as UTF-8 text in the source tree, into the file
// that ships beside the program: code page 437, CR LF line ends, at most
// 78 characters a line, so that it reads well in the pager.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

constexpr int kMaxColumns = 78;

bool decode(const std::string& in, std::size_t& i, char32_t& u) {
  auto [code, length] = kal::next_utf8(in, i);
  if (length == 0) return false;  // no whole UTF-8 character
  u = code;
  i += length;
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
