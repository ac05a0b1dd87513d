// Which encoding a text is read in: the names a user may give, the byte
// order marks, UTF-8, and the vote between Windows-1252 and CP437, on
// texts of each kind in both encodings.
#include <gtest/gtest.h>
#include <iconv.h>

#include "text/encoding_guess.h"
#include "text/text_encoding.h"
#include "text_fixture.h"

namespace kal::test {
namespace {

// UTF-8 written in another encoding by the host's iconv.
std::string in_encoding(const std::string& utf8, const char* to) {
  // iconv_open takes the target first and the source second, and reports failure as the handle
  // value -1. The helper returns a string, so it can use EXPECT but not ASSERT, which needs a void
  // function.
  iconv_t cd = iconv_open(to, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
  // Room for four output bytes per input byte and 16 more; iconv never grows a buffer, it fails
  // when the room runs out. "Maß" is 4 bytes of UTF-8 and so gets 32 bytes here.
  std::string out(utf8.size() * 4 + 16, '\0');
  // iconv wants a pointer to a non-const char pointer, which it moves along the input; the input
  // bytes themselves are only read.
  char* in = const_cast<char*>(utf8.data());
  std::size_t left = utf8.size(), room = out.size();
  char* o = out.data();
  // Besides the error value -1, iconv may return a count of characters it could only approximate,
  // so only -1 is a failure here.
  EXPECT_NE(iconv(cd, &in, &left, &o, &room), static_cast<std::size_t>(-1)) << utf8 << " in " << to;
  iconv_close(cd);
  // iconv has lowered room by each byte written, so size minus room is the length of the result:
  // "Maß" in CP437 leaves room at 29 of 32, and 3 bytes stay. Without this the zero padding would
  // be part of the text under test.
  out.resize(out.size() - room);
  return out;
}

// The empty TextEncoding asks for no encoding, so the choice is left to the reader. Going through
// read_lines tests the guess as a whole text meets it, with byte order marks and the end of the
// text, and not guess_encoding alone.
Encoding guessed(std::string_view text) {
  TextEncoding used;
  read_lines(text, {}, 0, &used);
  return used.kind;
}

TEST(EncodingNames, WhatAUserMayGive) {
  struct Case {
    const char* name;
    bool known;
    Encoding kind;
  };
  // The kind of an unknown name is a filler: the loop goes on to the next case before comparing
  // it. An iconv suffix such as //TRANSLIT makes a name unknown, though the part before it is
  // known.
  const Case cases[] = {
      {"cp437", true, Encoding::cp437},          {"IBM437", true, Encoding::cp437},
      {"utf-8", true, Encoding::utf8},           {"UTF8", true, Encoding::utf8},
      {"utf-16", true, Encoding::utf16},         {"UTF-16LE", true, Encoding::utf16le},
      {"utf-16be", true, Encoding::utf16be},     {"windows-1252", true, Encoding::windows1252},
      {"CP1252", true, Encoding::windows1252},   {"latin1", true, Encoding::windows1252},
      {"ISO-8859-1", true, Encoding::windows1252}, {"iso-8859-15", true, Encoding::named},
      {"IBM850", true, Encoding::named},         {"KOI8-R", true, Encoding::named},
      {"klingonisch", false, Encoding::cp437},   {"", false, Encoding::cp437},
      {"utf-8//TRANSLIT", false, Encoding::cp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TextEncoding> e = encoding_named(c.name);
    // ASSERT and not EXPECT: the lines below read through the optional, so a wrong answer must end
    // the test here.
    ASSERT_EQ(e.has_value(), c.known);
    if (!e) continue;
    EXPECT_TRUE(e->given);
    EXPECT_EQ(e->kind, c.kind);
    // The name is kept as the user spelled it, "UTF8" and not "utf-8", because the report shows it
    // again.
    EXPECT_EQ(e->name, c.name);
  }
}

// CP437 is reported as an empty name, even when the user asked for it. A guessed encoding gets a
// fixed name, the same for both byte orders of UTF-16, while a given one keeps the user's
// spelling.
TEST(EncodingNames, HowTheReportNamesThem) {
  EXPECT_EQ(read_as_name({false, Encoding::cp437, ""}), "");
  EXPECT_EQ(read_as_name({false, Encoding::utf8, ""}), "UTF-8");
  EXPECT_EQ(read_as_name({false, Encoding::utf16le, ""}), "UTF-16");
  EXPECT_EQ(read_as_name({false, Encoding::utf16be, ""}), "UTF-16");
  EXPECT_EQ(read_as_name({false, Encoding::windows1252, ""}), "Windows-1252");
  EXPECT_EQ(read_as_name(given("latin1")), "latin1");
  EXPECT_EQ(read_as_name(given("IBM850")), "IBM850");
  EXPECT_EQ(read_as_name(given("cp437")), "");
}

TEST(EncodingGuess, ByteOrderMarks) {
  EXPECT_EQ(byte_order_mark("\xEF\xBB\xBFx")->kind, Encoding::utf8);
  EXPECT_EQ(byte_order_mark("\xFF\xFEx")->kind, Encoding::utf16le);
  EXPECT_EQ(byte_order_mark("\xFE\xFF")->kind, Encoding::utf16be);
  EXPECT_EQ(byte_order_mark("\xFE\xFF")->length, 2u);
  // Two of the three bytes of the UTF-8 mark are no mark yet.
  EXPECT_FALSE(byte_order_mark("\xEF\xBB"));
  EXPECT_FALSE(byte_order_mark("plain"));
  EXPECT_FALSE(byte_order_mark(""));
}

// German sentences as a DOS editor and as a Windows editor write them:
// each stays CP437 in the one and is Windows-1252 in the other.
TEST(EncodingGuess, GermanTextsBothWays) {
  // The literals are UTF-8 in this source, so the loop can convert them for the two code pages and
  // feed them as they stand for the third check.
  const char* sentences[] = {
      "Grüße aus Köln",
      "Die Straße ist groß.",
      "Müller, Schäfer und Öztürk",
      "Ärger über Übermut",
      "schön und hält",
      "Maß",
      "Größe",
      "été",
      "Zeile eins\r\nÖffnungszeiten: täglich\r\n",
  };
  for (const char* s : sentences) {
    SCOPED_TRACE(s);
    EXPECT_EQ(guessed(in_encoding(s, "CP437")), Encoding::cp437);
    EXPECT_EQ(guessed(in_encoding(s, "CP1252")), Encoding::windows1252);
    EXPECT_EQ(guessed(s), Encoding::utf8);
  }
}

TEST(EncodingGuess, TheVoteOnTextsOfEachKind) {
  struct Case {
    const char* what;
    std::string text;
    Encoding kind;
  };
  // Some literals are split because a hex escape takes every hex digit that follows: "\x81" "ber"
  // would otherwise lose its b and e to the escape. The expected kinds show that CP437 wins a tie
  // and a text without votes, so Windows-1252 needs a real majority.
  const Case cases[] = {
      {"DOS umlauts 81 84 8E 94 99 9A E1", "\x81" "ber, B\x84r, \x8E" "rger, K\x94ln, \x99l, \x9A" "bel, Stra\xE1" "e", Encoding::cp437},
      {"CP437 with only \x94 and \x84: a tie", "sch\x94n und h\x84lt", Encoding::cp437},
      {"box drawing B3-DA", "\xDA\xC4\xC4\xC4\xC4\xBF\r\n\xB3 OK \xB3\r\n\xC0\xC4\xC4\xC4\xC4\xD9\r\n", Encoding::cp437},
      {"double frames", "\xC9\xCD\xCD\xBB\r\n\xBA  \xBA\r\n\xC8\xCD\xCD\xBC", Encoding::cp437},
      {"block art DB-DF", "\xDB\xDF\xDF\xDB \xDC\xDC \xDD\xDE\r\n\xDB\xDB\xDB\xDB", Encoding::cp437},
      {"a byte Windows-1252 leaves unused decides", "M\xFCller M\xFCller M\xFCller \x8D", Encoding::cp437},
      {"no vote at all", "5 \xF8 10 \xFD", Encoding::cp437},
      {"Windows-1252 with quotes and dash", "Gr\xFC\xDF" "e aus K\xF6ln \x96 \x84Zitat\x93", Encoding::windows1252},
      {"Windows-1252 quotes alone are no majority", "\x84Zitat\x93", Encoding::cp437},
      {"ISO-8859-1", "M\xFCller, Stra\xDF" "e 5, K\xF6ln", Encoding::windows1252},
      {"valid UTF-8", "K\xC3\xB6ln", Encoding::utf8},
      {"UTF-8 broken by a CP437 byte", "K\xC3\xB6ln \x94", Encoding::cp437},
      {"UTF-8 cut off at the end is no UTF-8", "K\xC3", Encoding::windows1252},
      {"pure ASCII", "plain\r\n", Encoding::cp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(guessed(c.text), c.kind);
  }
}

// guess_encoding gets the window, the byte in front of it, and whether the window ends where the
// text ends.
TEST(EncodingGuess, OnlyTheWindowFromTheFirstByteBeyondAsciiCounts) {
  // A character cut off at the window's end is not the text's end.
  EXPECT_EQ(guess_encoding("\xC3\xB6\xC3", 'K', false), Encoding::utf8);
  // The same bytes as above with only the flag changed: now the lone C3 can get no second byte,
  // the text is not valid UTF-8, and the vote between the code pages decides.
  EXPECT_EQ(guess_encoding("\xC3\xB6\xC3", 'K', true), Encoding::cp437);
  // The byte before the window is a neighbour too.
  EXPECT_EQ(guess_encoding("\xFC", 'M', true), Encoding::windows1252);
  // Only the neighbour differs from the line above: FC after a letter speaks for Windows-1252,
  // after a blank it does not, and CP437 stays.
  EXPECT_EQ(guess_encoding("\xFC", ' ', true), Encoding::cp437);
  // A long ASCII start does not hide what follows it.
  const std::string ascii(200 * 1024, 'a');
  // The 200 KB of ASCII are longer than the window, so a window counted from the start of the text
  // would hold nothing but the letter a.
  EXPECT_EQ(guessed(ascii + "\nM\xFCller\n"), Encoding::windows1252);
  EXPECT_EQ(guessed(ascii + "\nM\xC3\xBCller\n"), Encoding::utf8);
  // Past the window nothing changes the choice: 64 KB of UTF-8 decide.
  std::string utf8;
  while (utf8.size() < kGuessWindow + 100) utf8 += "Gr\xC3\xBC\xC3\x9F" "e\n";
  // Each line added above has 8 bytes and the first one beyond ASCII is at offset 2. The 100 bytes
  // of surplus therefore put the FC below outside the window.
  TextEncoding used;
  Lines lines = read_lines(utf8 + "M\xFCller\n", {}, 4096, &used);
  EXPECT_EQ(used.kind, Encoding::utf8);
  // The choice stands, so the FC is a broken UTF-8 character and becomes a question mark instead
  // of turning the whole text into Windows-1252.
  EXPECT_EQ(lines.back(), "M?ller");
}

}  // namespace
}  // namespace kal::test
