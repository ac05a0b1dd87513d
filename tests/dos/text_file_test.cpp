// Text files: the line rules (CR LF, CR or LF ends a line, Ctrl-Z ends the
// file, 255 characters at most), UTF-8 texts read as CP437, writing with
// CR LF, and the Ctrl-Z cut of an append.
#include "dos/dos_fixture.h"
#include "platform/dos/file_impl.h"

namespace kal::test {
namespace {

class TextFileTest : public DosTest {
 protected:
  // Every line of the file, read as the program reads a text file.
  std::vector<std::string> lines_of(const std::string& bytes, std::size_t most = 100) {
    write("in.txt", bytes);
    DosFile f;
    dos.assign(f, "IN.TXT");
    dos.reset_text(f);
    EXPECT_EQ(dos.io_result(), 0);
    std::vector<std::string> out;
    while (!dos.eof(f) && out.size() < most) out.push_back(dos.read_line(f).str());
    EXPECT_EQ(dos.io_result(), 0);
    dos.close(f);
    EXPECT_EQ(dos.io_result(), 0);
    return out;
  }
  using Lines = std::vector<std::string>;
};

TEST_F(TextFileTest, LineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"LF LF is an empty line", "a\n\nb\n", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"empty file", "", {}},
      {"Ctrl-Z ends the file", "ab\x1A" "cd\r\nef", {"ab"}},
      {"Ctrl-Z after CR LF", "ab\r\n\x1A\r\nmore", {"ab"}},
      {"Ctrl-Z after LF", "ab\n\x1A" "more", {"ab"}},
      {"Ctrl-Z after CR", "ab\r\x1A" "more", {"ab"}},
      {"Ctrl-Z first", "\x1A" "abc", {}},
      {"code 0 and high codes are characters", std::string("a\0\xFF", 3) + "\r\n", {std::string("a\0\xFF", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines_of(c.bytes), c.lines);
  }
}

TEST_F(TextFileTest, LongLinesKeep255CharactersAndSkipTheRest) {
  std::string long_line(255, 'a');
  long_line += std::string(45, 'b');
  EXPECT_EQ(lines_of(long_line + "\r\nnext\r\n"), (Lines{std::string(255, 'a'), "next"}));
  EXPECT_EQ(lines_of(long_line), (Lines{std::string(255, 'a')}));
  EXPECT_EQ(lines_of(std::string(255, 'x') + "\r\n"), (Lines{std::string(255, 'x')}));
  EXPECT_EQ(lines_of(long_line + "\nnext\n"), (Lines{std::string(255, 'a'), "next"}));
}

TEST_F(TextFileTest, LinesAcrossTheReadBuffer) {
  // A CR as the last byte of one buffer load and its LF as the first of the
  // next; then a Ctrl-Z at the start of a load.
  const std::size_t load = DosFile::Impl::kTextBuffer;
  std::string bytes(load - 1, 'a');
  bytes += "\r\nz\r\n";
  EXPECT_EQ(lines_of(bytes), (Lines{std::string(255, 'a'), "z"}));
  // A line longer than a whole load, then lines after it.
  EXPECT_EQ(lines_of(std::string(load + 100, 'q') + "\r\nnext\r\nlast"), (Lines{std::string(255, 'q'), "next", "last"}));
  std::string z(load - 2, 'b');
  z += "\r\n\x1Atail";
  EXPECT_EQ(lines_of(z), (Lines{std::string(255, 'b')}));
}

TEST_F(TextFileTest, ManyLoadsOfMixedLines) {
  // Lines of every length up to past 255, ended by CR LF, CR, LF, CR CR LF
  // or CR LF LF, over several buffer loads: every line end falls somewhere
  // on a load's edge once.
  std::string bytes;
  std::uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const std::vector<std::string> ends[] = {{"\r\n"}, {"\r"}, {"\n"}, {"\r", "\r\n"}, {"\r\n", "\n"}};
  Lines expected;
  while (bytes.size() < 3 * DosFile::Impl::kTextBuffer) {
    std::string line(next() % 300, static_cast<char>('a' + next() % 26));
    expected.push_back(line.substr(0, 255));
    bytes += line;
    const std::vector<std::string>& end = ends[next() % 5];
    for (std::size_t k = 0; k < end.size(); ++k) {
      if (k > 0) expected.push_back("");
      bytes += end[k];
    }
  }
  EXPECT_EQ(lines_of(bytes, 100000), expected);
}

// A text that is UTF-8 throughout comes as CP437; any other is read byte
// for byte.
TEST_F(TextFileTest, Utf8TextsComeAsCp437) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"umlauts and sharp s", "Grüße aus Köln\nÄÖÜäöü\n", {"Gr\x81\xE1" "e aus K\x94ln", "\x8E\x99\x9A\x84\x94\x81"}},
      {"box drawing", "┌─┐\n│x│\n╚═╝\n", {"\xDA\xC4\xBF", "\xB3x\xB3", "\xC8\xCD\xBC"}},
      {"stand-ins", "„Preis“: 5 € – fertig…\n", {"\"Preis\": 5 EUR - fertig..."}},
      {"emoji and other scripts", "ok 😀 日本\n", {"ok ? ??"}},
      {"byte order mark", "\xEF\xBB\xBFplain\r\n", {"plain"}},
      {"byte order mark alone decides", "\xEF\xBB\xBF" "caf\xC3\xA9 \xFF\n", {"caf\x82 ?"}},
      {"accent as a mark of its own", "Mu\xCC\x88nchen e\xCC\x81 s\xCC\x8C\n", {"M\x81nchen \x82 s"}},
      {"letters CP437 lacks", "Łódź Škoda\n", {"L\xA2" "dz Skoda"}},
      {"one invalid byte: all as CP437", "Gr\xC3\xBC\xE1" "e\n\x84\n", {"Gr\xC3\xBC\xE1" "e", "\x84"}},
      {"CP437 umlauts stay", "K\x94ln\r\n", {"K\x94ln"}},
      {"overlong form is no UTF-8", "\xC3\xA4 \xC0\xAF\n", {"\xC3\xA4 \xC0\xAF"}},
      {"surrogate is no UTF-8", "\xC3\xA4 \xED\xA0\x80\n", {"\xC3\xA4 \xED\xA0\x80"}},
      {"past U+10FFFF is no UTF-8", "\xC3\xA4 \xF4\x90\x80\x80\n", {"\xC3\xA4 \xF4\x90\x80\x80"}},
      {"a character cut off by the end", "\xC3\xA4 \xE2\x82", {"\xC3\xA4 \xE2\x82"}},
      {"pure ASCII", "plain text\n", {"plain text"}},
      {"Ctrl-Z ends the look too", "ab\n\x1A\xFF\xFE", {"ab"}},
      {"UTF-8 before a Ctrl-Z", "\xC3\xA4\n\x1A\xFF", {"\x84"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines_of(c.bytes), c.lines);
  }
}

TEST_F(TextFileTest, Utf8LinesKeep255Characters) {
  // 300 umlauts are 600 bytes: the line keeps 255 characters, not bytes.
  std::string line;
  for (int i = 0; i < 300; ++i) line += "ä";
  EXPECT_EQ(lines_of(line + "\nnext\n"), (Lines{std::string(255, '\x84'), "next"}));
  // A character split between two buffer loads.
  std::string split(DosFile::Impl::kTextBuffer - 1, 'a');
  split += "ö\n";
  Lines got = lines_of(split);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::string(255, 'a'));
  std::string across = std::string(DosFile::Impl::kTextBuffer - 3, '\n') + "xyö\nz";
  got = lines_of(across, 1000000);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2], "xy\x94");
  EXPECT_EQ(got.back(), "z");
}

TEST_F(TextFileTest, TheWholeTextDecidesEvenWhenItsStartIsAscii) {
  // Over a buffer load of ASCII first: the umlaut line after it is decoded
  // when the rest is UTF-8, and taken byte for byte when a byte further on
  // is no UTF-8.
  const std::string ascii(DosFile::Impl::kTextBuffer + 100, 'a');
  const std::string head = ascii + "\n";
  Lines got = lines_of(head + "Grüße\nEnde\n");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], "Gr\x81\xE1" "e");
  got = lines_of(head + "Grüße\nEnde \x84\n");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(got[2], "Ende \x84");
}

TEST_F(TextFileTest, WritingUsesCrLf) {
  DosFile f;
  dos.assign(f, "out.txt");
  dos.rewrite_text(f);
  dos.write_text(f, "Zeile ");
  dos.writeln_text(f, "eins");
  dos.writeln_text(f);
  dos.write_text(f, Str(std::string_view("\x84")));  // CP437 bytes pass unchanged
  dos.close(f);
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_EQ(read("out.txt"), "Zeile eins\r\n\r\n\x84");
}

TEST_F(TextFileTest, LargeOutputGoesThroughTheBuffer) {
  DosFile f;
  dos.assign(f, "big.txt");
  dos.rewrite_text(f);
  Str line = Str::of('x', 78);
  for (int i = 0; i < 20000; ++i) dos.writeln_text(f, line);
  dos.close(f);
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_EQ(fs::file_size(dir_ / "big.txt"), 20000u * 80u);
}

TEST_F(TextFileTest, AppendCutsAtTheFirstCtrlZOfTheLast128Bytes) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  std::string early = "ab\x1A" + std::string(200, 'c');  // Ctrl-Z too far from the end
  const Case cases[] = {
      {"Ctrl-Z at the end", "text\r\n\x1A", "text\r\nNEU\r\n"},
      {"first of two", "ab\x1A" "cd\x1A" "ef", "abNEU\r\n"},
      {"no Ctrl-Z", "ab", "abNEU\r\n"},
      {"empty file", "", "NEU\r\n"},
      {"outside the last 128 bytes", early, early + "NEU\r\n"},
      {"exactly 128 bytes from the end", "x\x1A" + std::string(127, 'y'), "xNEU\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("log.txt", c.before);
    DosFile f;
    dos.assign(f, "LOG.TXT");
    dos.append_text(f);
    dos.writeln_text(f, "NEU");
    dos.close(f);
    EXPECT_EQ(dos.io_result(), 0);
    EXPECT_EQ(read("log.txt"), c.after);
  }
  DosFile f;
  dos.assign(f, "missing.txt");
  dos.append_text(f);
  EXPECT_EQ(dos.io_result(), kErrFileNotFound);
  EXPECT_FALSE(exists("missing.txt"));
}

}  // namespace
}  // namespace kal::test
