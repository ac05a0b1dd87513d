// What the terminal is sent: the first frame whole, then only the cells
// that changed, with colours, glyphs and the cursor.
#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/console.h"

namespace kal {
namespace {

// Blanks among the cells of a frame (the cursor-shape sequence has one too).
long blanks(const std::string& f) {
  std::string cells = f.substr(0, f.find(" q"));
  return std::count(cells.begin(), cells.end(), ' ');
}

struct Drawn {
  Console con;
  FrameWriter writer{false};
  Drawn() { writer.frame(con); }  // the first frame is behind us
  std::string next() { return writer.frame(con); }
};

TEST(FrameWriter, FirstFrameClearsAndDrawsEveryCell) {
  Console con;
  con.poke(0, Cell{'A', 0x1E});
  FrameWriter w(false);
  std::string f = w.frame(con);
  EXPECT_EQ(f.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(f.find("\x1b[0;93;44mA"), std::string::npos);
  // 1999 blanks besides the A, drawn in light grey on black.
  EXPECT_EQ(blanks(f), 1999);
  EXPECT_NE(f.find("\x1b[0;37;40m "), std::string::npos);
  // The cursor at the top left in the PC's underline shape, shown.
  EXPECT_NE(f.find("\x1b[1;1H\x1b[3 q\x1b[?25h"), std::string::npos);
}

// The pager's screen of more rows: drawn as far as the terminal's rows go,
// and whole again when that changes.
TEST(FrameWriter, AScreenOfMoreRowsIsDrawnAsFarAsTheTerminalGoes) {
  Console con;
  con.set_rows(40);
  con.poke(39 * 80 + 5, Cell{'E', 7});
  con.bios_set_cursor(40, 0);  // below the last row: hidden
  FrameWriter w(false);
  std::string f = w.frame(con);
  EXPECT_EQ(blanks(f), 40 * 80 - 1);
  EXPECT_NE(f.find("E"), std::string::npos);
  EXPECT_NE(f.find("\x1b[?25l"), std::string::npos);
  con.poke(39 * 80 + 6, Cell{'F', 7});
  EXPECT_EQ(w.frame(con), "\x1b[40;7HF");
  // A terminal of 30 rows: the first 30, drawn whole; the rows below it
  // are not sent.
  f = w.frame(con, 30);
  EXPECT_EQ(f.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(blanks(f), 30 * 80);
  con.poke(35 * 80, Cell{'G', 7});
  EXPECT_EQ(w.frame(con, 30), "");
  // Back to 25 rows for the dialogue: its frame as ever.
  con.set_colour_text_mode();
  EXPECT_EQ(con.rows(), 25);
  EXPECT_EQ(blanks(w.frame(con)), 2000);
}

TEST(FrameWriter, NothingChangedSendsNothing) {
  Drawn d;
  EXPECT_EQ(d.next(), "");
}

TEST(FrameWriter, OnlyTheChangedCellsAreSent) {
  Drawn d;
  d.con.poke(3 * 80 + 10, Cell{'X', 7});
  d.con.poke(3 * 80 + 11, Cell{'Y', 7});
  d.con.poke(20 * 80 + 0, Cell{'Z', 7});
  // Adjacent cells share one cursor move; the cursor goes back home after.
  EXPECT_EQ(d.next(), "\x1b[4;11HXY\x1b[21;1HZ\x1b[1;1H");
  d.con.poke(3 * 80 + 11, Cell{'Y', 0x4F});
  EXPECT_EQ(d.next(), "\x1b[4;12H\x1b[0;97;41mY\x1b[1;1H");
}

TEST(FrameWriter, RightEdgeAndControlGlyphsPlaceTheNextCellAnew) {
  Drawn d;
  d.con.poke(79, Cell{'A', 7});
  d.con.poke(80, Cell{'B', 7});
  d.con.poke(160, Cell{1, 7});
  d.con.poke(161, Cell{'C', 7});
  EXPECT_EQ(d.next(), "\x1b[1;80HA\x1b[2;1HB\x1b[3;1H\u263a\x1b[3;2HC\x1b[1;1H");
}

TEST(FrameWriter, Cp437GlyphsGoOutAsUtf8) {
  Drawn d;
  const std::pair<std::uint8_t, std::string> glyphs[] = {
      {0xC9, "╔"}, {0xCD, "═"}, {0x84, "ä"}, {0xE1, "ß"}, {0xDB, "█"}, {0, " "}, {0xFF, "\u00a0"}};
  for (const auto& [code, utf8] : glyphs) {
    d.con.poke(5, Cell{code, 7});
    EXPECT_EQ(d.next(), "\x1b[1;6H" + utf8 + "\x1b[1;1H") << int(code);
  }
}

TEST(FrameWriter, ColoursSwapRedAndBlueAndBlink) {
  FrameWriter w(false);
  const std::pair<std::uint8_t, const char*> table[] = {
      {0x07, "\x1b[0;37;40m"},    {0x01, "\x1b[0;34;40m"},    {0x04, "\x1b[0;31;40m"},
      {0x03, "\x1b[0;36;40m"},    {0x06, "\x1b[0;33;40m"},    {0x05, "\x1b[0;35;40m"},
      {0x02, "\x1b[0;32;40m"},    {0x0F, "\x1b[0;97;40m"},    {0x09, "\x1b[0;94;40m"},
      {0x0C, "\x1b[0;91;40m"},    {0x1E, "\x1b[0;93;44m"},    {0x4E, "\x1b[0;93;41m"},
      {0x70, "\x1b[0;30;47m"},    {0x60, "\x1b[0;30;43m"},    {0x30, "\x1b[0;30;46m"},
      {0x8C, "\x1b[0;5;91;40m"},  {0xCE, "\x1b[0;5;93;41m"},
  };
  for (const auto& [attr, sgr] : table) EXPECT_EQ(w.sgr(attr), sgr) << int(attr);
}

TEST(FrameWriter, MonochromeShowsAttributesAsTheMonochromeAdapterDoes) {
  FrameWriter w(true);
  const std::pair<std::uint8_t, const char*> table[] = {
      {0x07, "\x1b[0m"},   {0x0F, "\x1b[0;1m"},   {0x70, "\x1b[0;7m"}, {0x01, "\x1b[0;4m"},
      {0x09, "\x1b[0;1;4m"}, {0x87, "\x1b[0;5m"}, {0xF0, "\x1b[0;7;5m"}, {0x1E, "\x1b[0;1m"},
  };
  for (const auto& [attr, sgr] : table) EXPECT_EQ(w.sgr(attr), sgr) << int(attr);

  // Attribute 0 shows nothing, whatever the character; attributes that look
  // alike need no new SGR between them.
  Console con;
  w.frame(con);
  con.poke(0, Cell{'X', 0x00});
  con.poke(1, Cell{'Y', 0x02});
  con.poke(2, Cell{'Z', 0x07});
  EXPECT_EQ(w.frame(con), " YZ\x1b[1;1H");  // the cursor was home already
}

TEST(FrameWriter, CursorHiddenBelowTheScreenAndShaped) {
  Drawn d;
  d.con.bios_set_cursor(25, 0);  // row 26: where the program hides it
  EXPECT_EQ(d.next(), "\x1b[?25l");
  EXPECT_EQ(d.next(), "");
  d.con.bios_set_cursor(4, 9);
  EXPECT_EQ(d.next(), "\x1b[5;10H\x1b[?25h");
  d.con.set_cursor_type(0, 7);
  EXPECT_EQ(d.next(), "\x1b[1 q");
  d.con.set_cursor_type(0x20, 0);  // the BIOS "no cursor" bit
  EXPECT_EQ(d.next(), "\x1b[?25l");
}

TEST(FrameWriter, CursorShapeInTheTerminalsOwnWay) {
  struct Case {
    CursorShapes shapes;
    const char* block;
    const char* underline;
  };
  const Case cases[] = {{CursorShapes::decscusr, "\x1b[1 q", "\x1b[3 q"},
                        {CursorShapes::linux_console, "\x1b[?6c", "\x1b[?2c"},
                        {CursorShapes::none, "", ""}};
  for (const auto& c : cases) {
    Console con;
    FrameWriter w(false, c.shapes);
    w.frame(con);
    con.set_cursor_type(0, 7);
    EXPECT_EQ(w.frame(con), c.block);
    con.set_cursor_type(6, 7);
    EXPECT_EQ(w.frame(con), c.underline);
  }
}

TEST(FrameWriter, InvalidateDrawsWholeAgain) {
  Drawn d;
  d.writer.invalidate();
  std::string f = d.next();
  EXPECT_EQ(f.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(blanks(f), 2000);
}

TEST(CursorShape, BlockOrUnderlineFromScanLines) {
  EXPECT_EQ(cursor_shape(6, 7), 3);    // colour underline
  EXPECT_EQ(cursor_shape(12, 13), 3);  // monochrome underline
  EXPECT_EQ(cursor_shape(0, 7), 1);    // colour block
  EXPECT_EQ(cursor_shape(1, 13), 1);   // monochrome block
  EXPECT_EQ(cursor_shape(7, 0), 1);    // split cursor: shown as a block
}

TEST(TerminalColours, MonochromeWhenTheTerminalHasNoColours) {
  struct Case {
    const char* term;
    const char* no_color;
    bool mono;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, false}, {"screen", nullptr, false}, {"linux", nullptr, false},
      {"tmux-256color", "", false},       {"xterm", "1", true},       {"dumb", nullptr, true},
      {"vt100", nullptr, true},           {"vt220", nullptr, true},   {nullptr, nullptr, true},
      {"", nullptr, true},                {"xterm-mono", nullptr, true},
      {"vte-256color", nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(terminal_is_monochrome(c.term, c.no_color), c.mono)
        << (c.term ? c.term : "(unset)") << " NO_COLOR=" << (c.no_color ? c.no_color : "(unset)");
}

}  // namespace
}  // namespace kal
