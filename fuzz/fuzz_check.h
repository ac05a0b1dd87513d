#pragma once
// What the fuzz targets share: a failed expectation ends the run with a
// message, so libFuzzer keeps the input that caused it; and the program's
// way of splitting a text into lines, written plainly.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace kal::fuzz {

inline void expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz expectation failed: %s\n", what);
  std::abort();
}

// The lines of a text as a DOS text file yields them: each ends at CR LF,
// a CR or an LF; the text ends at its first Ctrl-Z; a last line without a
// line end counts when it has characters.
inline std::vector<std::string_view> text_lines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
  }
  return lines;
}

}  // namespace kal::fuzz
