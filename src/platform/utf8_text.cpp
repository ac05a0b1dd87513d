#include "platform/utf8_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp437.h"

namespace kal {

namespace {

// What a lead byte asks of the bytes after it: how many, and the range of
// the first one (which rules out overlong forms, surrogates and codes past
// U+10FFFF). count 0: no lead byte.
struct Lead {
  int count;
  std::uint8_t lo, hi;
  char32_t bits;
};

constexpr Lead lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF, b & 0x1Fu};
  if (b == 0xE0) return {2, 0xA0, 0xBF, 0};
  if (b == 0xED) return {2, 0x80, 0x9F, 0xD};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF, b & 0x0Fu};
  if (b == 0xF0) return {3, 0x90, 0xBF, 0};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF, b & 0x07u};
  if (b == 0xF4) return {3, 0x80, 0x8F, 4};
  return {0, 0, 0, 0};
}

// Byte for each character below U+2600 that CP437 shows at 128-255 (the
// glyphs of codes 1-31 are blanks in a pager file's records, so they do
// not count). 0: none.
constexpr std::size_t kDirectRange = 0x2600;
constexpr std::array<std::uint8_t, kDirectRange> make_direct() {
  std::array<std::uint8_t, kDirectRange> t{};
  for (int i = 128; i < 256; ++i)
    if (kCp437ToUnicode[i] < kDirectRange) t[kCp437ToUnicode[i]] = static_cast<std::uint8_t>(i);
  t[0x03B2] = 0xE1;  // beta, the PC's sharp s
  return t;
}
constexpr std::array<std::uint8_t, kDirectRange> kDirect = make_direct();

constexpr std::array<char, 256> make_bytes() {
  std::array<char, 256> b{};
  for (int i = 0; i < 256; ++i) b[i] = static_cast<char>(i);
  return b;
}
constexpr std::array<char, 256> kBytes = make_bytes();

// Stand-ins for characters CP437 lacks, in code order.
struct StandIn {
  char32_t u;
  std::string_view text;
};
constexpr StandIn kStandIns[] = {
    {0x00A6, "|"},     {0x00A7, "Par."},  {0x00A8, "\""},   {0x00A9, "(C)"},
    {0x00AD, ""},      {0x00AE, "(R)"},   {0x00AF, "-"},    {0x00B3, "3"},
    {0x00B4, "'"},     {0x00B6, "P"},     {0x00B8, ","},    {0x00B9, "1"},
    {0x00BE, "3/4"},   {0x00D7, "x"},    {0x00DE, "Th"},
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

// Letters with an accent that CP437 lacks, as the plain letter:
// U+00C0 to U+017F.
constexpr std::string_view kPlainLetters =
    "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo" "OoOoRrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";

// A combining accent on the letter before it, where CP437 has the pair as
// one character; any other accent is dropped and the letter stays.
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

constexpr bool sorted_by_code() {
  for (std::size_t i = 1; i < std::size(kStandIns); ++i)
    if (kStandIns[i - 1].u >= kStandIns[i].u) return false;
  return true;
}
static_assert(sorted_by_code(), "the stand-ins are looked up by halving");

constexpr bool is_combining(char32_t u) { return u >= 0x0300 && u <= 0x036F; }

constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

// The first byte in [p, end) that is not ASCII, or end: eight bytes a step.
const char* ascii_run_end(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (w & kHighs) break;
    p += 8;
  }
  while (p < end && static_cast<std::uint8_t>(*p) < 0x80) ++p;
  return p;
}

}  // namespace

bool Utf8Check::feed(std::string_view bytes) {
  if (!valid_ || ended_) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Eight ASCII characters without a Ctrl-Z move over at once.
    while (pending_ == 0 && i + 8 <= bytes.size()) {
      std::uint64_t w;
      std::memcpy(&w, bytes.data() + i, 8);
      std::uint64_t x = w ^ (kOnes * 0x1A);
      if ((w & kHighs) || ((x - kOnes) & ~x & kHighs)) break;
      i += 8;
    }
    if (i == bytes.size()) break;
    auto b = static_cast<std::uint8_t>(bytes[i]);
    if (pending_ > 0) {
      if (b < lo_ || b > hi_) {
        valid_ = false;
        return false;
      }
      lo_ = 0x80;
      hi_ = 0xBF;
      --pending_;
      continue;
    }
    if (b < 0x80) {
      if (b == 0x1A) {
        ended_ = true;
        return false;
      }
      continue;
    }
    Lead l = lead_of(b);
    if (l.count == 0) {
      valid_ = false;
      return false;
    }
    beyond_ascii_ = true;
    pending_ = l.count;
    lo_ = l.lo;
    hi_ = l.hi;
  }
  return true;
}

std::string_view cp437_for(char32_t u) {
  if (u < 0x80) return {&kBytes[u], 1};
  if (u < kDirectRange && kDirect[u]) return {&kBytes[kDirect[u]], 1};
  auto it = std::lower_bound(std::begin(kStandIns), std::end(kStandIns), u,
                             [](const StandIn& s, char32_t v) { return s.u < v; });
  if (it != std::end(kStandIns) && it->u == u) return it->text;
  if (u >= 0xC0 && u < 0xC0 + kPlainLetters.size()) return kPlainLetters.substr(u - 0xC0, 1);
  if (is_combining(u)) return {};
  return "?";
}

void Utf8ToCp437::put(char32_t u, Str& line) {
  if (is_combining(u)) {
    if (line.empty()) return;
    char& last = line.at(line.size() - 1);
    for (const Composed& c : kComposed)
      if (c.mark == u && c.letter == last) {
        last = static_cast<char>(c.code);
        break;
      }
    return;
  }
  std::string_view s = cp437_for(u);
  line.append(s.data(), s.size());
}

void Utf8ToCp437::decode(std::string_view bytes, Str& line) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    auto b = static_cast<std::uint8_t>(*p);
    if (pending_ == 0 && b < 0x80) {
      // Runs of ASCII, the most of most texts, move over at once.
      const char* run = p;
      p = ascii_run_end(p, end);
      line.append(run, static_cast<std::size_t>(p - run));
      continue;
    }
    ++p;
    if (pending_ > 0) {
      if (b >= lo_ && b <= hi_) {
        code_ = code_ << 6 | (b & 0x3Fu);
        lo_ = 0x80;
        hi_ = 0xBF;
        if (--pending_ == 0) put(code_, line);
        continue;
      }
      // The character broke off: it is one unreadable character, and this
      // byte starts afresh.
      pending_ = 0;
      lo_ = 0x80;
      hi_ = 0xBF;
      line += '?';
      --p;
      continue;
    }
    Lead l = lead_of(b);
    if (l.count == 0) {
      line += '?';
      continue;
    }
    pending_ = l.count;
    code_ = l.bits;
    lo_ = l.lo;
    hi_ = l.hi;
  }
}

void Utf8ToCp437::end_line(Str& line) {
  if (pending_ > 0) line += '?';
  pending_ = 0;
  lo_ = 0x80;
  hi_ = 0xBF;
}

}  // namespace kal
