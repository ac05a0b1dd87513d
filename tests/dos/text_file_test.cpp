// Text files: the line rules (CR LF, CR or LF ends a line, Ctrl-Z ends the
// file, 255 characters at most), the bytes as they are, writing with CR LF,
// and the Ctrl-Z cut of an append.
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
    dos.bind(f, "IN.TXT");
    dos.open_text(f);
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
      {"UTF-8 is bytes here", "Gr\xC3\xBC\xC3\x9F" "e\n", {"Gr\xC3\xBC\xC3\x9F" "e"}},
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

TEST_F(TextFileTest, WritingUsesCrLf) {
  DosFile f;
  dos.bind(f, "out.txt");
  dos.create_text(f);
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
  dos.bind(f, "big.txt");
  dos.create_text(f);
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
    dos.bind(f, "LOG.TXT");
    dos.append_text(f);
    dos.writeln_text(f, "NEU");
    dos.close(f);
    EXPECT_EQ(dos.io_result(), 0);
    EXPECT_EQ(read("log.txt"), c.after);
  }
  DosFile f;
  dos.bind(f, "missing.txt");
  dos.append_text(f);
  EXPECT_EQ(dos.io_result(), kErrFileNotFound);
  EXPECT_FALSE(exists("missing.txt"));
}

}  // namespace
}  // namespace kal::test
