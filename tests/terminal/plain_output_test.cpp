// Plain mode's last screen as text, and the output of started programs
// as it lands on the console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/dos/child_output.h"
#include "platform/console.h"
#include "platform/terminal/plain_screen.h"

namespace kal {
namespace {

TEST(PlainScreen, TrailingBlanksAndEmptyRowsAreDropped) {
  Console con;
  EXPECT_EQ(screen_text(con), "");
  con.gotoxy(3, 2);
  con.write(Str("Größe: 12  "));
  con.gotoxy(1, 4);
  con.write(Str(std::string_view("\xC9\xCD\xBB")));  // frame corners and line
  con.poke(5 * 80 + 79, Cell{0, 7});  // a NUL cell is a blank
  EXPECT_EQ(screen_text(con), "\n  Größe: 12\n\n╔═╗\n");
}

TEST(PlainScreen, FullRowAndLastRow) {
  Console con;
  for (int i = 0; i < 80; ++i) con.poke(24 * 80 + i, Cell{'-', 7});
  std::string text = screen_text(con);
  EXPECT_EQ(text, std::string(24, '\n') + std::string(80, '-') + "\n");
}

TEST(PlainScreen, WriteOutSendsTheRowsJustAboveTheCursor) {
  struct Case {
    int rows;
    std::string out;
  };
  const Case cases[] = {{2, "drei\nvier\n"}, {0, ""}, {9, "eins\nzwei\ndrei\nvier\n"}};
  for (const auto& c : cases) {
    int fd[2];
    ASSERT_EQ(::pipe(fd), 0);
    Console con;
    PlainDisplay display(fd[1]);
    con.attach(&display, nullptr);
    con.writeln(Str("eins"));
    con.writeln(Str("zwei  "));
    con.writeln(Str("drei"));
    con.writeln(Str("vier"));
    con.write(Str("Press any key"));  // the cursor's row is not full yet
    display.write_out(con, c.rows);
    ::close(fd[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(fd[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(fd[0]);
    EXPECT_EQ(got, c.out) << c.rows;
  }
}

std::string rows(const Console& con, int n) {
  std::string s;
  for (int y = 0; y < n; ++y) {
    std::string r;
    for (int x = 0; x < 20; ++x) r += static_cast<char>(con.cell(x, y).ch);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    s += r + "|";
  }
  return s;
}

TEST(ChildOutput, LinuxLinesUtf8AndTabs) {
  struct Case {
    std::vector<std::string> chunks;
    std::string screen;  // first three rows, blanks at the end cut, "|" after each
  };
  const Case cases[] = {
      {{"one\ntwo\n"}, "one|two||"},
      {{"dos\r\nline"}, "dos|line||"},
      {{"split\r", "\nend"}, "split|end||"},
      {{"Gr\xc3\xb6\xc3\x9f", "e \xe2\x94\x80"}, "Gr\x94\xE1" "e \xC4|||"},
      {{"\xc3", "\xa4"}, "\x84|||"},
      {{"raw \x84 byte"}, "raw \x84 byte|||"},
      {{"emoji \xf0\x9f\x98\x80!"}, "emoji ?!|||"},
      // As in a text: a stand-in where CP437 lacks the character, and the
      // glyph of a control code is none (it would move the cursor).
      {{"wait\xe2\x80\xa6 \xe2\x82\xac"}, "wait... EUR|||"},
      {{"ab\xe2\x99\xaa" "c"}, "ab?c|||"},
      // Bytes that are no UTF-8, an overlong form among them, stay bytes.
      {{"\xc0\xaf \xe2\x94" "x"}, "\xC0\xAF \xE2\x94x|||"},
      {{"\xe2", "\x94", "\x80"}, "\xC4|||"},
      {{"a\tb\n\tc"}, "a       b|        c||"},
  };
  for (const auto& c : cases) {
    Console con;
    ChildOutput out(con);
    for (const auto& chunk : c.chunks) out.write(chunk);
    EXPECT_EQ(rows(con, 3), c.screen) << c.chunks[0];
  }
}

}  // namespace
}  // namespace kal
