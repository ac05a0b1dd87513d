#pragma once
// The record rule as it reads, step by step on a string of at most 255
// characters: the writer's record maker takes shortcuts (it scans eight
// characters at a time and stops early), and is held against this.
#include <algorithm>
#include <cstddef>
#include <string>

namespace kal::test {

// The 80-character record of one source line with the margin in front.
inline std::string reference_record(std::string line, int margin) {
  auto cut = [](std::string s) { return s.size() > 255 ? s.substr(0, 255) : s; };
  line = cut(line + std::string(66, ' '));
  std::size_t i = 1;
  for (;;) {
    char c = line[i - 1];
    if (c == '\t' || c == '\b') {
      std::size_t n = i / 8 + (i % 8 ? 1 : 0);
      line.erase(i - 1, 1);
      std::string head = cut(line.substr(0, i - 1) + std::string(8, ' ')).substr(0, n * 8);
      std::string tail = i - 1 < line.size() ? line.substr(i - 1) : "";
      tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
      line = cut(head + tail);
    }
    ++i;
    if (!(i + 1 < line.size())) break;
  }
  line = cut(std::string(static_cast<std::size_t>(margin), ' ') + line + std::string(32, ' '));
  if (line.size() < 80) line.resize(80, ' ');
  line.resize(80);
  for (char& ch : line)
    if (ch >= 1 && ch <= 31) ch = ' ';
  return line;
}

}  // namespace kal::test
