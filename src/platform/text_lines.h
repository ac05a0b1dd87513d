#pragma once
// The DOS text-file rule for lines, on bytes in memory.
#include <algorithm>
#include <string_view>

namespace kal {

inline constexpr std::size_t kTextLineMax = 255;  // characters of a line that are kept

// The next line of text, which is taken off its front: up to a CR; the CR
// and one LF right after it go with the line. text holds no Ctrl-Z (the
// text ends there).
constexpr std::string_view next_text_line(std::string_view& text) {
  std::size_t cr = std::min(text.find('\r'), text.size());
  std::string_view line = text.substr(0, std::min(cr, kTextLineMax));
  std::size_t next = cr;
  if (cr < text.size()) next += cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1;
  text.remove_prefix(next);
  return line;
}

}  // namespace kal
