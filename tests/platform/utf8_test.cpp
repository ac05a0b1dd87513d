// The one UTF-8 decoder: what it reads and what it refuses, the same
// whether the bytes come whole (read_utf8, next_utf8) or a byte at a time
// across pieces (Utf8Decoder), and at compile time for the program's own
// texts.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_string.h"

namespace kal {
namespace {

using Kind = Utf8Read::Kind;

struct Case {
  const char* what;
  std::string bytes;
  Kind kind;
  std::size_t length;  // the bytes taken: the character, the unreadable piece, or those at hand
  char32_t code;
};

const Case kCases[] = {
    {"ASCII", "A", Kind::whole, 1, U'A'},
    {"two bytes", "\xc3\xa4", Kind::whole, 2, U'ä'},
    {"three bytes", "\xe2\x94\x80", Kind::whole, 3, U'─'},
    {"four bytes", "\xf0\x9f\x98\x80", Kind::whole, 4, 0x1F600},
    {"the last code", "\xf4\x8f\xbf\xbf", Kind::whole, 4, 0x10FFFF},
    {"the first three-byte code", "\xe0\xa0\x80", Kind::whole, 3, 0x800},
    // Overlong forms are refused at their first byte that shows it: C0 and
    // C1 start nothing, E0 and F0 take no second byte that would make one.
    {"overlong NUL", std::string("\xc0\x80", 2), Kind::broken, 1, 0},
    {"overlong slash", "\xc1\xaf", Kind::broken, 1, 0},
    {"overlong three bytes", "\xe0\x80\x80", Kind::broken, 1, 0},
    {"overlong four bytes", "\xf0\x80\x80\x80", Kind::broken, 1, 0},
    {"surrogate", "\xed\xa0\x80", Kind::broken, 1, 0},
    {"past U+10FFFF", "\xf4\x90\x80\x80", Kind::broken, 1, 0},
    {"no lead byte at all", "\xf5\x80\x80\x80", Kind::broken, 1, 0},
    {"a lone continuation byte", "\x80", Kind::broken, 1, 0},
    {"broken off by ASCII", "\xe2\x94" "A", Kind::broken, 2, 0},
    {"broken off by a new start", "\xc3\xc3\xa4", Kind::broken, 1, 0},
    {"cut at the end of the bytes", "\xe2\x94", Kind::cut, 2, 0},
    {"only the lead byte", "\xf0", Kind::cut, 1, 0},
};

TEST(Utf8, ReadsWholeCharactersAndRefusesTheRest) {
  for (const Case& c : kCases) {
    const Utf8Read r = read_utf8(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r.kind, c.kind) << c.what;
    EXPECT_EQ(r.length, c.length) << c.what;
    if (c.kind == Kind::whole) {
      EXPECT_EQ(r.code, c.code) << c.what;
    }
    // A character at a place in a longer text reads the same.
    const auto [code, length] = next_utf8("x" + c.bytes, 1);
    EXPECT_EQ(length, c.kind == Kind::whole ? c.length : 0) << c.what;
    if (length) {
      EXPECT_EQ(code, c.code) << c.what;
    }
  }
}

// Byte by byte, as a file's reads or the terminal's input bring them: the
// same characters, and a character cut at the end of one piece waits for
// the rest in the next.
TEST(Utf8, TheByteWiseDecoderReadsTheSame) {
  for (const Case& c : kCases) {
    Utf8Decoder d;
    char32_t u = 0;
    Utf8Decoder::Step step = Utf8Decoder::Step::more;
    std::size_t taken = 0;
    while (step == Utf8Decoder::Step::more && taken < c.bytes.size())
      step = d.feed(static_cast<std::uint8_t>(c.bytes[taken++]), u);
    switch (c.kind) {
      case Kind::whole:
        EXPECT_EQ(step, Utf8Decoder::Step::done) << c.what;
        EXPECT_EQ(u, c.code) << c.what;
        EXPECT_EQ(taken, c.length) << c.what;
        break;
      case Kind::broken:
        // Refused by itself, or broken off by the byte after the piece.
        EXPECT_TRUE(step == Utf8Decoder::Step::invalid ? taken == 1 && c.length == 1
                                                         : step == Utf8Decoder::Step::broken && taken == c.length + 1)
            << c.what;
        break;
      case Kind::cut:
        EXPECT_EQ(step, Utf8Decoder::Step::more) << c.what;
        EXPECT_TRUE(d.pending()) << c.what;
        break;
    }
  }
  Utf8Decoder d;
  char32_t u = 0;
  EXPECT_EQ(d.feed(0xe2, u), Utf8Decoder::Step::more);
  EXPECT_EQ(d.feed(0x94, u), Utf8Decoder::Step::more);  // the piece ends here
  EXPECT_EQ(d.feed(0x80, u), Utf8Decoder::Step::done);  // the next one brings the rest
  EXPECT_EQ(u, U'─');
}

TEST(Utf8, CountsCharactersAsColumns) {
  EXPECT_EQ(utf8_characters("80×25 vergrößern"), 16u);
  EXPECT_EQ(utf8_characters(""), 0u);
  EXPECT_EQ(utf8_characters("\xc3"), 1u);          // a cut one is one column
  EXPECT_EQ(utf8_characters("a\x80\x80" "b"), 4u);  // each unreadable byte one
}

// The program's texts are read by the same decoder while compiling.
static_assert(read_utf8("\xc3\xa4", 2).code == U'ä');
static_assert(Str("Grüße").view() == "Gr\x81\xE1" "e");
static_assert(Str("╔═╗").view() == "\xC9\xCD\xBB");

}  // namespace
}  // namespace kal
