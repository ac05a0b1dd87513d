#include "platform/cp437_stand_ins.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "platform/cp437.h"

namespace kal {

namespace {

// Stand-ins for characters CP437 lacks, in code order.
struct StandIn {
  char32_t u;
  std::string_view text;
};
constexpr StandIn kStandIns[] = {
    {0x00A6, "|"},     {0x00A7, "Par."},  {0x00A8, "\""},   {0x00A9, "(C)"},
    {0x00AD, ""},      {0x00AE, "(R)"},   {0x00AF, "-"},    {0x00B3, "3"},
    {0x00B4, "'"},     {0x00B6, "P"},     {0x00B8, ","},    {0x00B9, "1"},
    {0x00BE, "3/4"},   {0x00D7, "x"},     {0x00DE, "Th"},
    {0x00F0, "d"},     {0x00FE, "th"},    {0x0132, "IJ"},   {0x0133, "ij"},
    {0x0152, "OE"},    {0x0153, "oe"},    {0x02C6, "^"},    {0x02DC, "~"},
    {0x1E9E, "\xE1"},  {0x2002, " "},     {0x2003, " "},    {0x2004, " "},
    {0x2005, " "},     {0x2006, " "},     {0x2007, " "},    {0x2008, " "},
    {0x2009, " "},     {0x200A, " "},     {0x200B, ""},     {0x200C, ""},
    {0x200D, ""},      {0x200E, ""},      {0x200F, ""},     {0x2010, "-"},
    {0x2011, "-"},     {0x2012, "-"},     {0x2013, "-"},    {0x2014, "-"},
    {0x2015, "-"},     {0x2016, "||"},    {0x2018, "'"},    {0x2019, "'"},
    {0x201A, "'"},     {0x201B, "'"},     {0x201C, "\""},   {0x201D, "\""},
    {0x201E, "\""},    {0x201F, "\""},    {0x2020, "+"},    {0x2022, "\xF9"},
    {0x2024, "."},     {0x2025, ".."},    {0x2026, "..."},  {0x202F, " "},
    {0x2030, "o/oo"},  {0x2032, "'"},     {0x2033, "\""},   {0x2039, "<"},
    {0x203A, ">"},     {0x2044, "/"},     {0x205F, " "},    {0x2060, ""},
    {0x20AC, "EUR"},   {0x2122, "TM"},    {0x2190, "<-"},   {0x2191, "^"},
    {0x2192, "->"},    {0x2193, "v"},     {0x2194, "<->"},  {0x21D0, "<="},
    {0x21D2, "=>"},    {0x21D4, "<=>"},   {0x2212, "-"},    {0x2215, "/"},
    {0x2217, "*"},     {0x2260, "/="},    {0x25CF, "\xFE"},
    {0x2713, "v"},     {0x2714, "v"},     {0x2717, "x"},    {0x2718, "x"},
    {0x3000, " "},     {0xFEFF, ""},
};

constexpr bool sorted_by_code() {
  for (std::size_t i = 1; i < std::size(kStandIns); ++i)
    if (kStandIns[i - 1].u >= kStandIns[i].u) return false;
  return true;
}
static_assert(sorted_by_code(), "the stand-ins past the table are looked up by halving");

// Letters with an accent that CP437 lacks, as the plain letter:
// U+00C0 to U+017F.
constexpr std::string_view kPlainLetters =
    "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo" "OoOoRrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";

struct Composed {
  char32_t mark;
  char letter;
  std::uint8_t code;
};
constexpr Composed kComposed[] = {
    {0x0300, 'a', 0x85}, {0x0300, 'e', 0x8A}, {0x0300, 'i', 0x8D}, {0x0300, 'o', 0x95},
    {0x0300, 'u', 0x97}, {0x0301, 'a', 0xA0}, {0x0301, 'e', 0x82}, {0x0301, 'E', 0x90},
    {0x0301, 'i', 0xA1}, {0x0301, 'o', 0xA2}, {0x0301, 'u', 0xA3}, {0x0302, 'a', 0x83},
    {0x0302, 'e', 0x88}, {0x0302, 'i', 0x8C}, {0x0302, 'o', 0x93}, {0x0302, 'u', 0x96},
    {0x0303, 'n', 0xA4}, {0x0303, 'N', 0xA5}, {0x0308, 'a', 0x84}, {0x0308, 'A', 0x8E},
    {0x0308, 'e', 0x89}, {0x0308, 'i', 0x8B}, {0x0308, 'o', 0x94}, {0x0308, 'O', 0x99},
    {0x0308, 'u', 0x81}, {0x0308, 'U', 0x9A}, {0x0308, 'y', 0x98}, {0x030A, 'a', 0x86},
    {0x030A, 'A', 0x8F}, {0x0327, 'c', 0x87}, {0x0327, 'C', 0x80},
};

// Every character below U+2600 is looked up in one step: its form is a
// piece of the pool, which holds the 256 codes and then the stand-ins.
// An entry is the piece's offset times 8 plus its length.
constexpr std::size_t kTableRange = 0x2600;
constexpr std::size_t kPoolSize = 256 + [] {
  std::size_t n = 0;
  for (const StandIn& s : kStandIns) n += s.text.size();
  return n;
}();

struct Tables {
  std::array<char, kPoolSize> pool{};
  std::array<std::uint16_t, kTableRange> forms{};
};

constexpr std::uint16_t entry(std::size_t offset, std::size_t length) {
  return static_cast<std::uint16_t>(offset << 3 | length);
}

constexpr Tables make_tables() {
  Tables t;
  for (int i = 0; i < 256; ++i) t.pool[i] = static_cast<char>(i);
  // From the weakest rule to the strongest, each writing over the last.
  for (std::size_t u = 0; u < kTableRange; ++u) t.forms[u] = is_combining(u) ? entry(0, 0) : entry('?', 1);
  for (std::size_t i = 0; i < kPlainLetters.size(); ++i)
    t.forms[0xC0 + i] = entry(static_cast<std::uint8_t>(kPlainLetters[i]), 1);
  std::size_t at = 256;
  for (const StandIn& s : kStandIns) {
    for (char c : s.text) t.pool[at++] = c;
    if (s.u < kTableRange) t.forms[s.u] = entry(at - s.text.size(), s.text.size());
  }
  // The glyphs of codes 1-31 do not count: those codes are blanks in a
  // pager file's records.
  for (int i = 128; i < 256; ++i)
    if (kCp437ToUnicode[i] < kTableRange) t.forms[kCp437ToUnicode[i]] = entry(static_cast<std::size_t>(i), 1);
  t.forms[0x03B2] = entry(0xE1, 1);  // beta, the PC's sharp s
  for (std::size_t u = 0; u < 0x80; ++u) t.forms[u] = entry(u, 1);
  return t;
}

constexpr Tables kTables = make_tables();

}  // namespace

std::string_view cp437_for(char32_t u) {
  if (u < kTableRange) {
    const std::uint16_t e = kTables.forms[u];
    return {kTables.pool.data() + (e >> 3), static_cast<std::size_t>(e & 7)};
  }
  auto it = std::lower_bound(std::begin(kStandIns), std::end(kStandIns), u,
                             [](const StandIn& s, char32_t v) { return s.u < v; });
  if (it != std::end(kStandIns) && it->u == u) return it->text;
  return "?";
}

std::uint8_t with_accent(std::uint8_t letter, char32_t mark) {
  for (const Composed& c : kComposed)
    if (c.mark == mark && static_cast<std::uint8_t>(c.letter) == letter) return c.code;
  return letter;
}

}  // namespace kal
