// A source text from its bytes to its CP437 lines: the line ends, Ctrl-Z,
// lines of any length, each encoding decoded, and the same lines however
// the reads cut the bytes.
#include "text/source_text.h"

#include <gtest/gtest.h>

#include "support/line_end_cases.h"
#include "text/encoding_guess.h"
#include "text_fixture.h"

namespace kal::test {
namespace {

TEST(SourceText, LineEnds) {
  std::vector<LineEndCase> cases = line_end_cases();
  // 70,000 characters are more than the 64 KB window, so a single line spans it. The z has no line
  // end and still counts as a line.
  cases.push_back({"no length limit", std::string(70000, 'a') + "\nz", {std::string(70000, 'a'), "z"}});
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_lines(c.bytes), c.lines);
  }
}

// UTF-16 code units as bytes, with the byte order mark in front when asked.
std::string utf16(std::u16string_view units, bool big_endian, bool mark = true) {
  // The two halves of each unit go out in the order asked for: ä is 00E4, which gives E4 00
  // little-endian and 00 E4 big-endian.
  std::string out;
  auto put = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  // The mark goes through put like any other unit, so it comes out as FF FE or FE FF and itself
  // tells the byte order.
  if (mark) put(0xFEFF);
  for (char16_t u : units) put(u);
  return out;
}

TEST(SourceText, EachEncodingDecoded) {
  // The first two units are a pair and make one character, hence one question mark. D800 and DC00
  // stand alone, and each becomes a question mark without swallowing the letter after it.
  const std::u16string surrogates = {0xD83D, 0xDE00, u'x', 0xD800, u'y', 0xDC00, u'z'};
  struct Case {
    const char* what;
    std::string bytes;
    const char* encoding;  // nullptr: guessed
    Lines lines;
  };
  const Case cases[] = {
      {"UTF-8 umlauts and sharp s", "Grüße aus Köln\nÄÖÜäöü\n", nullptr, {"Gr\x81\xE1" "e aus K\x94ln", "\x8E\x99\x9A\x84\x94\x81"}},
      {"UTF-8 box drawing", "┌─┐\n│x│\n╚═╝\n", nullptr, {"\xDA\xC4\xBF", "\xB3x\xB3", "\xC8\xCD\xBC"}},
      {"UTF-8 stand-ins", "„Preis“: 5 € – fertig…\n", nullptr, {"\"Preis\": 5 EUR - fertig..."}},
      {"UTF-8 emoji and other scripts", "ok 😀 日本\n", nullptr, {"ok ? ??"}},
      {"UTF-8 byte order mark", "\xEF\xBB\xBFplain\r\n", nullptr, {"plain"}},
      {"UTF-8 byte order mark decides", "\xEF\xBB\xBF" "caf\xC3\xA9 \xFF\n", nullptr, {"caf\x82 ?"}},
      {"UTF-8 accent as a mark of its own", "Mu\xCC\x88nchen e\xCC\x81 s\xCC\x8C\n", nullptr, {"M\x81nchen \x82 s"}},
      {"UTF-8 letters CP437 lacks", "Łódź Škoda\n", nullptr, {"L\xA2" "dz Skoda"}},
      {"UTF-8 broken characters", "\xEF\xBB\xBF" "a\xC3(\xE2\x82\n\xF0\x9F", nullptr, {"a?(?", "?"}},
      {"UTF-8 before a Ctrl-Z", "\xC3\xA4\n\x1A\xFF", nullptr, {"\x84"}},
      {"Windows-1252", "M\xFCller \x84Zitat\x93 \x96 5 \x80 \x85 \x89 \xE9", nullptr,
       {"M\x81ller \"Zitat\" - 5 EUR ... o/oo \x82"}},
      {"Windows-1252 given", "\x81\x8D\xA4\xA9\xD7\xE1", "windows-1252", {"??" "?(C)x\xA0"}},
      {"latin1 given", "Stra\xDF" "e \xBD", "latin1", {"Stra\xE1" "e \xAB"}},
      {"UTF-16 LE with its mark", utf16(u"Grüße\r\nKöln", false), nullptr, {"Gr\x81\xE1" "e", "K\x94ln"}},
      {"UTF-16 BE with its mark", utf16(u"Grüße\n€\t|", true), nullptr, {"Gr\x81\xE1" "e", "EUR\t|"}},
      {"UTF-16 given, no mark: little-endian", utf16(u"Aä", false, false), "utf-16", {"A\x84"}},
      {"UTF-16 given, a mark for big-endian", utf16(u"Aä", true), "UTF-16", {"A\x84"}},
      {"UTF-16 surrogates", utf16(surrogates, false), nullptr, {"?x?y?z"}},
      {"UTF-16 with an odd byte at the end", std::string("\xFF\xFE" "a\0b", 5), nullptr, {"a?"}},
      {"iconv: ISO-8859-15", "5 \xA4 \xBC", "ISO-8859-15", {"5 EUR OE"}},
      {"iconv: IBM850", "\x81\xE2\xCD", "IBM850", {"\x81O\xCD"}},
      {"iconv: EBCDIC has its own line end", "\xC8\x85\x93\x93\x96\x25\xE6\x96\x99\x93\x84", "IBM037", {"Hello", "World"}},
      {"iconv: bytes that make no character", "ok\x80\x81", "ISO-2022-JP", {"ok??"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No name means an empty TextEncoding, which leaves the choice to the guess.
    const TextEncoding asked = c.encoding ? given(c.encoding) : TextEncoding{};
    EXPECT_EQ(read_lines(c.bytes, asked), c.lines);
    // However the reads cut the bytes.
    for (std::size_t piece : {1, 2, 3, 5})
      EXPECT_EQ(read_lines(c.bytes, asked, piece), c.lines) << "pieces of " << piece;
  }
}

TEST(SourceText, AnEncodingGivenOverridesTheGuess) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* encoding;
    std::string line;
    std::string read_as;
  };
  // Read as CP437 the bytes pass through unchanged, even a UTF-8 mark, which then shows as three
  // characters. Read as latin1, C3 becomes A and B6 becomes P, so "K\xC3\xB6ln" ends as KAPln.
  const Case cases[] = {
      {"UTF-8 read as CP437", "K\xC3\xB6ln", "cp437", "K\xC3\xB6ln", ""},
      {"a UTF-8 mark read as CP437", "\xEF\xBB\xBFx", "cp437", "\xEF\xBB\xBFx", ""},
      {"Windows-1252 read as CP437", "M\xFCller", "CP437", "M\xFCller", ""},
      {"CP437 read as Windows-1252", "\x81" "ber", "windows-1252", "?ber", "windows-1252"},
      {"Windows-1252 read as UTF-8", "M\xFCller", "utf-8", "M?ller", "utf-8"},
      {"UTF-8 read as latin1", "K\xC3\xB6ln", "latin1", "KAPln", "latin1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextEncoding used;
    EXPECT_EQ(read_lines(c.bytes, given(c.encoding), 0, &used), (Lines{c.line}));
    // The name has to come from the text after reading, since used is filled in by read_lines once
    // the text is finished.
    EXPECT_EQ(read_as_name(used), c.read_as);
  }
  TextEncoding used;
  // The counterpart to the cases above: the same bytes with no encoding given are recognised as
  // UTF-8.
  read_lines("K\xC3\xB6ln", {}, 0, &used);
  EXPECT_EQ(read_as_name(used), "UTF-8");
}

TEST(SourceText, TheSameLinesHoweverTheReadsCutTheText) {
  // Lines of every length, every line end, umlauts and accents, Ctrl-Z at
  // the end; fed whole and in pieces of many sizes, across the window.
  std::string text;
  // Random but repeatable. Nobody lists the expected lines: an empty line ended by LF after one
  // ended by CR merges into a single CR LF, so the reading in one piece serves as the reference.
  std::uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const char* ends[] = {"\r\n", "\r", "\n", "\r\r\n", "\r\n\n"};
  // Here are letters of several bytes, an accent that follows its letter, a TAB and a BS, so that
  // small pieces cut inside characters. The 8 words and 5 line ends must agree with the divisors
  // below.
  const char* words[] = {"Grüße", "e\xCC\x81", "\t", "  ", "„a“", "x\by", "Köln", "plain"};
  // Three windows long, so that most of the text is read after the encoding has been chosen.
  while (text.size() < 3 * kGuessWindow) {
    for (std::size_t n = next() % 40; n > 0; --n) text += words[next() % 8];
    text += ends[next() % 5];
  }
  // The literal is split because a and f are hex digits and would join the escape of the Ctrl-Z.
  const Lines whole = read_lines(text + "\x1A" "after");
  // Ensures the comparison below has real content; two readings that both stopped early would be
  // equal too.
  ASSERT_GT(whole.size(), 1000u);
  // 1 and 7 cut characters and line ends, 65535 and 65536 end just before and at 64 KB, and 100000
  // carries the first read past the window.
  for (std::size_t piece : {1, 7, 4096, 65535, 65536, 100000})
    EXPECT_EQ(read_lines(text + "\x1A" "after", {}, piece), whole) << "pieces of " << piece;
}

// With pieces of 4 the first read is exactly "Cafe" and the second begins with the accent. The e
// must therefore be held back until the next byte is known; passed on at once, it would stay a
// plain e instead of becoming 82.
TEST(SourceText, AnAccentRightAfterTheAsciiStart) {
  // The letter is the last byte of an ASCII read, its accent the first
  // byte beyond ASCII: the two still make one character.
  for (std::size_t piece : {1, 4, 0})
    EXPECT_EQ(read_lines("Cafe\xCC\x81 Mu\xCC\x88nchen", {}, piece), (Lines{"Caf\x82 M\x81nchen"})) << piece;
}

}  // namespace
}  // namespace kal::test
