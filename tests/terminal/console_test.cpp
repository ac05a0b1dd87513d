// The cell buffer as the PC console keeps it: window-relative output with
// wrap and scroll, clears and row moves that never leave the window, the
// control characters, the attribute setters and the display notices.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/devices.h"

namespace kal {
namespace {

struct Bells : Speaker {
  void sound(int) override {}
  void nosound() override {}
  void bell() override { ++rung; }
  int rung = 0;
};

struct Counting : Display {
  void changed(const Console&) override { ++changes; }
  void flush(const Console&) override { ++flushes; }
  int changes = 0, flushes = 0;
};

// Fills the whole screen with '.' in attribute 0x70, so any cell a console
// operation touches outside its window shows.
struct Screen {
  Console con;
  Bells bells;
  Counting display;
  int io = 0;
  Screen() {
    for (int i = 0; i < Console::kCols * Console::kRows; ++i) con.poke(i, Cell{'.', 0x70});
    con.attach(&display, &bells, &io);
  }
  // Row y (1-based), columns x1..x2 (1-based) as text.
  std::string text(int y, int x1 = 1, int x2 = Console::kCols) const {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(con.cell(x - 1, y - 1).ch);
    return s;
  }
  // True when no cell outside the window (x1, y1)-(x2, y2) changed.
  bool outside_untouched(int x1, int y1, int x2, int y2) const {
    for (int y = 1; y <= Console::kRows; ++y)
      for (int x = 1; x <= Console::kCols; ++x) {
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
        if (!(con.cell(x - 1, y - 1) == Cell{'.', 0x70})) return false;
      }
    return true;
  }
};

TEST(Console, WritesWrapAndScrollInsideTheWindow) {
  Screen s;
  s.con.window(11, 6, 15, 8);  // 5 columns, 3 rows
  s.con.set_attr(0x1E);
  s.con.write(Str("abcdefg"));
  EXPECT_EQ(s.text(6, 11, 15), "abcde");
  EXPECT_EQ(s.text(7, 11, 15), "fg...");
  EXPECT_EQ(s.con.where_x(), 3);
  EXPECT_EQ(s.con.where_y(), 2);
  EXPECT_EQ(s.con.cell(10, 5).attr, 0x1E);
  s.con.write(Str("hijklmnop"));  // fills row 3 to its end: the window scrolls
  EXPECT_EQ(s.text(6, 11, 15), "fghij");
  EXPECT_EQ(s.text(7, 11, 15), "klmno");
  EXPECT_EQ(s.text(8, 11, 15), "p    ");
  EXPECT_EQ(s.con.cell(11, 7).attr, 0x1E);  // the new row is cleared in the attribute
  EXPECT_TRUE(s.outside_untouched(11, 6, 15, 8));
}

TEST(Console, ControlCharacters) {
  Screen s;
  s.con.window(11, 6, 20, 7);
  s.con.write(Str("abc\rX"));
  EXPECT_EQ(s.text(6, 11, 14), "Xbc.");
  s.con.write(Str("\nY"));  // LF: one row down, same column
  EXPECT_EQ(s.text(7, 11, 13), ".Y.");
  s.con.write(Str("\b\b\b\bZ"));  // BS stops at column 1 and erases nothing
  EXPECT_EQ(s.text(7, 11, 13), "ZY.");
  s.con.write(Str("\a"));
  EXPECT_EQ(s.bells.rung, 1);
  EXPECT_EQ(s.text(7, 11, 13), "ZY.");
  EXPECT_EQ(s.con.where_x(), 2);
  s.con.write(Str("\n"));  // LF on the last row scrolls
  EXPECT_EQ(s.text(6, 11, 13), "ZY.");
  EXPECT_EQ(s.text(7, 11, 13), "   ");
  EXPECT_TRUE(s.outside_untouched(11, 6, 20, 7));
}

// A name's characters all stand as glyphs: nothing moves the cursor back
// or down, nothing rings; the text wraps and scrolls as any other.
TEST(Console, GlyphsAreWrittenAsTheyAre) {
  Screen s;
  s.con.window(11, 6, 15, 7);  // 5 columns, 2 rows
  s.con.write_glyphs(Str("a\rb\nc\bd\ae"));
  EXPECT_EQ(s.text(6, 11, 15), "a\rb\nc");
  EXPECT_EQ(s.text(7, 11, 15), "\bd\ae.");
  EXPECT_EQ(s.bells.rung, 0);
  s.con.write_glyphs(Str("fgh"));
  EXPECT_EQ(s.text(6, 11, 15), "\bd\aef");
  EXPECT_EQ(s.text(7, 11, 15), "gh   ");
  EXPECT_TRUE(s.outside_untouched(11, 6, 15, 7));
}

TEST(Console, WritelnEndsTheLine) {
  Screen s;
  s.con.window(1, 1, 80, 2);
  s.con.writeln(Str("one"));
  s.con.writeln(Str("two"));
  s.con.writeln(Str("three"));
  EXPECT_EQ(s.text(1, 1, 5), "three");
  EXPECT_EQ(s.text(2, 1, 5), "     ");
  EXPECT_EQ(s.con.where_x(), 1);
  EXPECT_EQ(s.con.where_y(), 2);
}

TEST(Console, WindowOutsideTheScreenIsIgnored) {
  Screen s;
  s.con.window(5, 5, 10, 10);
  s.con.gotoxy(3, 3);
  const int bad[][4] = {{0, 1, 10, 10}, {1, 0, 10, 10}, {10, 1, 9, 10}, {1, 10, 10, 9},
                        {1, 1, 81, 10}, {1, 1, 10, 26}};
  for (const auto& w : bad) {
    s.con.window(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(s.con.win_x1(), 5);
    EXPECT_EQ(s.con.win_y2(), 10);
    EXPECT_EQ(s.con.where_x(), 3);
  }
  s.con.window(1, 1, 80, 25);
  EXPECT_EQ(s.con.where_x(), 1);
  EXPECT_EQ(s.con.where_y(), 1);
  EXPECT_EQ(s.con.packed_window_top_left(), 0x0000);
  EXPECT_EQ(s.con.packed_window_bottom_right(), 0x184F);
}

TEST(Console, GotoxyKeepsToTheWindow) {
  Screen s;
  s.con.window(11, 6, 15, 8);
  s.con.gotoxy(5, 3);
  EXPECT_EQ(s.con.cursor_col(), 14);
  EXPECT_EQ(s.con.cursor_row(), 7);
  for (auto [x, y] : {std::pair{6, 1}, {1, 4}, {0, 1}, {1, 0}}) {
    s.con.gotoxy(x, y);
    EXPECT_EQ(s.con.where_x(), 5);
    EXPECT_EQ(s.con.where_y(), 3);
  }
}

TEST(Console, ClearsStayInTheWindow) {
  Screen s;
  s.con.window(11, 6, 15, 8);
  s.con.set_attr(0x4F);
  s.con.clear_window();
  EXPECT_EQ(s.text(7, 10, 16), ".     .");
  EXPECT_EQ(s.con.cell(12, 6).attr, 0x4F);
  EXPECT_TRUE(s.outside_untouched(11, 6, 15, 8));
  EXPECT_EQ(s.con.where_x(), 1);

  Screen e;
  e.con.window(11, 6, 15, 8);
  e.con.gotoxy(3, 2);
  e.con.clear_eol();
  EXPECT_EQ(e.text(7, 10, 16), "...   .");
  EXPECT_EQ(e.con.where_x(), 3);  // the cursor stays
  // A cursor the BIOS put left of the window still clears only inside it.
  e.con.bios_set_cursor(7, 2);
  e.con.clear_eol();
  EXPECT_EQ(e.text(8, 1, 16), "..........     .");
  EXPECT_TRUE(e.outside_untouched(11, 6, 15, 8));
}

TEST(Console, InsertAndDeleteRowMoveOnlyTheWindow) {
  Screen s;
  s.con.window(11, 6, 13, 9);
  s.con.clear_window();
  s.con.write(Str("aaabbbcccddd"));  // four rows; the last write scrolled once
  // After the scroll: bbb, ccc, ddd, blank; cursor on the last row.
  s.con.gotoxy(1, 2);
  s.con.insert_row();
  EXPECT_EQ(s.text(6, 11, 13), "bbb");
  EXPECT_EQ(s.text(7, 11, 13), "   ");
  EXPECT_EQ(s.text(8, 11, 13), "ccc");
  EXPECT_EQ(s.text(9, 11, 13), "ddd");
  s.con.gotoxy(1, 1);
  s.con.delete_row();
  EXPECT_EQ(s.text(6, 11, 13), "   ");
  EXPECT_EQ(s.text(7, 11, 13), "ccc");
  EXPECT_EQ(s.text(8, 11, 13), "ddd");
  EXPECT_EQ(s.text(9, 11, 13), "   ");
  EXPECT_TRUE(s.outside_untouched(11, 6, 13, 9));
}

TEST(Console, WindowSetAsDataNeverWritesOffTheScreen) {
  Screen s;
  // The window as raw data, unchecked: columns up to 100, rows up to 30.
  s.con.set_packed_window(0x0000, 0x1D63);
  s.con.bios_set_cursor(24, 0);
  s.con.write(Str::of('x', 200));  // rows 25 to 27 of a window 100 wide
  EXPECT_EQ(s.text(25), std::string(80, 'x'));
  s.con.insert_row();
  s.con.delete_row();
  s.con.bios_set_cursor(29, 0);
  s.con.write(Str::of('y', 120));  // the last row of the window: it scrolls
  EXPECT_EQ(s.text(24), std::string(80, 'x'));
  EXPECT_EQ(s.con.packed_window_bottom_right(), 0x1D63);
}

TEST(Console, HiddenCursorComesBackIntoTheWindowToWrite) {
  Screen s;
  s.con.window(11, 6, 15, 8);
  s.con.bios_set_cursor(26, 1);
  EXPECT_TRUE(s.con.cursor_hidden());
  s.con.write('Q');
  EXPECT_EQ(s.text(8, 11, 11), "Q");
  EXPECT_TRUE(s.outside_untouched(11, 6, 15, 8));
}

TEST(Console, AttributeSetters) {
  Screen s;
  s.con.set_attr(0x00);
  s.con.text_color(14);
  EXPECT_EQ(s.con.attr(), 0x0E);
  s.con.text_color(20);  // above 15: blink, colour 4
  EXPECT_EQ(s.con.attr(), 0x84);
  s.con.text_background(9);  // only bits 4-6
  EXPECT_EQ(s.con.attr(), 0x94);
  s.con.text_color(1);
  EXPECT_EQ(s.con.attr(), 0x11);
  s.con.high_video();
  EXPECT_EQ(s.con.attr(), 0x19);
  s.con.low_video();
  EXPECT_EQ(s.con.attr(), 0x11);
  s.con.restore_normal_attr();
  EXPECT_EQ(s.con.attr(), 0x07);
}

TEST(Console, TextMode3ClearsTheWholeScreen) {
  Screen s;
  s.con.window(11, 6, 15, 8);
  s.con.set_attr(0x4F);
  s.con.set_colour_text_mode();
  EXPECT_EQ(s.con.video_mode(), 3);
  EXPECT_EQ(s.con.attr(), 0x07);
  EXPECT_EQ(s.con.packed_window_bottom_right(), 0x184F);
  EXPECT_EQ(s.text(25), std::string(80, ' '));
  EXPECT_EQ(s.con.cell(79, 24).attr, 0x07);
}

TEST(Console, PendingIoErrorSilencesTextOutput) {
  Screen s;
  s.io = 2;
  s.con.write(Str("abc"));
  s.con.writeln(Str("d"));
  s.con.write('e');
  EXPECT_EQ(s.text(1, 1, 3), "...");
  s.io = 0;
  s.con.write(Str("abc"));
  EXPECT_EQ(s.text(1, 1, 3), "abc");
}

TEST(Console, DisplayLearnsOfChangesAndFlushes) {
  Screen s;
  int before = s.display.changes;
  s.con.write(Str("abc"));  // one notice for the whole text
  EXPECT_EQ(s.display.changes, before + 1);
  auto gen = s.con.generation();
  s.con.gotoxy(2, 2);
  s.con.set_cursor_type(0, 7);
  EXPECT_GT(s.con.generation(), gen);
  s.con.flush();
  EXPECT_EQ(s.display.flushes, 1);
}

}  // namespace
}  // namespace kal
