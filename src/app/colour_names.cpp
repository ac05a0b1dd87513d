#include "app/colour_names.h"

#include <charconv>
#include <string>

namespace kal {

namespace {

struct ColourName {
  int colour;
  std::string_view name;  // lower case, umlauts as ue, oe, ae, ß as ss
};

// The German name of each colour comes first.
constexpr ColourName kNames[] = {
    {0, "schwarz"},      {0, "black"},
    {1, "blau"},         {1, "blue"},
    {2, "gruen"},        {2, "green"},
    {3, "tuerkis"},      {3, "cyan"},
    {4, "rot"},          {4, "red"},
    {5, "lila"},         {5, "magenta"},
    {6, "braun"},        {6, "brown"},
    {7, "hellgrau"},     {7, "lightgray"},    {7, "lightgrey"},
    {8, "dunkelgrau"},   {8, "darkgray"},     {8, "darkgrey"},
    {9, "hellblau"},     {9, "lightblue"},
    {10, "hellgruen"},   {10, "lightgreen"},
    {11, "helltuerkis"}, {11, "lightcyan"},
    {12, "hellrot"},     {12, "lightred"},
    {13, "helllila"},    {13, "lightmagenta"},
    {14, "gelb"},        {14, "yellow"},
    {15, "weiss"},       {15, "white"},
};

// Lower case, with the umlauts (both cases, UTF-8) and ß spelt out.
std::string folded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0xC3 && i + 1 < s.size()) {
      const auto d = static_cast<unsigned char>(s[i + 1]) | 0x20;  // Ä Ö Ü as ä ö ü
      const char* spelt = d == 0xA4 ? "ae" : d == 0xB6 ? "oe" : d == 0xBC ? "ue" : s[i + 1] == '\x9F' ? "ss" : nullptr;
      if (spelt) {
        out += spelt;
        ++i;
        continue;
      }
    }
    if (s.substr(i, 3) == "\xE1\xBA\x9E") {  // capital ẞ
      out += "ss";
      i += 2;
      continue;
    }
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return out;
}

// A whole number in [0, max]: decimal, or hexadecimal after "0x".
std::optional<int> number(std::string_view s, int max) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return std::nullopt;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size() || v < 0 || v > max) return std::nullopt;
  return v;
}

// One side of FORE/BACK: a name or a number 0 to 15.
std::optional<int> colour(std::string_view s) {
  const std::string f = folded(s);
  for (const ColourName& n : kNames)
    if (n.name == f) return n.colour;
  return number(s, 15);
}

}  // namespace

std::optional<std::uint8_t> parse_colour(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    if (auto v = number(text, 255)) return static_cast<std::uint8_t>(*v);
    if (auto fore = colour(text)) return static_cast<std::uint8_t>(*fore);
    return std::nullopt;
  }
  auto fore = colour(text.substr(0, slash));
  auto back = colour(text.substr(slash + 1));
  if (!fore || !back) return std::nullopt;
  // The bright backgrounds are the blinking ones, as the PC shows bit 7.
  const int blink = *back >= 8 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | (*back & 7) << 4 | *fore);
}

}  // namespace kal
