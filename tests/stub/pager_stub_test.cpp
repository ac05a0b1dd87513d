// The pager stub, run in the emulated PC: a pager file is built, loaded the
// way DOS loads it, driven with keys, and its screen read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "stub/pager_screen.h"

namespace kal::test {
namespace {

constexpr int kRows = 24;

TEST(PagerStub, LayoutKeepsThePatchPlacesAndStaysSmall) {
  Bytes stub = pager_stub();
  ASSERT_GT(stub.size(), 97u);
  EXPECT_LE(stub.size(), 2560u) << "every pager file carries the stub";
  // A short jump over the data to code behind the note area.
  ASSERT_EQ(stub[0], 0xEB);
  EXPECT_GE(2 + stub[1], 97);
  auto word = [&](int at) { return stub[at] | (stub[at + 1] << 8); };
  EXPECT_EQ(word(2), static_cast<int>(stub.size())) << "where the records begin";
  EXPECT_EQ(word(4), 0) << "no header before the stub";
  EXPECT_EQ(word(6), 0) << "records up to the ESC";
  EXPECT_EQ(stub[8], 15);
  EXPECT_EQ(stub[9], 112);
  EXPECT_GE(word(10), 256) << "room for the stack and the interrupts";
  EXPECT_GT(word(12), 0) << "the cache above the 64 KB";
  for (int i = 32; i <= 96; ++i) EXPECT_EQ(stub[i], 0) << "note area byte " << i;
}

TEST(PagerStub, FirstPageShowsTheFirstRecordsAndTheStatusLine) {
  PagerText t{numbered_lines(130)};
  Pager p(pager_file(t));
  ASSERT_TRUE(p.loaded) << p.pc.load_error();
  ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
  EXPECT_TRUE(shows_page(p.pc, t.lines, 0));
  std::string status = p.status();
  EXPECT_EQ(status, status_head(1, 130, 18) + blanks(80 - 21 - 37) + "Datei wurde mit einer Probe erstellt.")
      << "the note ends the row";
  for (int c = 0; c < 80; ++c) EXPECT_EQ(p.pc.attr_at(kRows, c), 112) << "status column " << c;
  EXPECT_GE(p.pc.cursor_row(), 50) << "the cursor is kept off the page, of 50 rows too";
  EXPECT_TRUE(p.pc.unhandled().empty());
}

TEST(PagerStub, KeysMoveThroughTheText) {
  // 130 records: the last page starts at record 106. Space is PgDn, Enter
  // is Down.
  struct Case {
    const char* name;
    std::vector<KeyStroke> keys;
    int top;
  };
  const std::vector<Case> cases = {
      {"down", {key::down}, 1},
      {"down twice", {key::down, key::down}, 2},
      {"down then up", {key::down, key::up}, 0},
      {"up at the top", {key::up}, 0},
      {"page down", {key::page_down}, 24},
      {"page down then line down", {key::page_down, key::down}, 25},
      {"space", {key::space}, 24},
      {"space then enter", {key::space, key::enter}, 25},
      {"enter then up", {key::enter, key::up}, 0},
      {"page down then page up", {key::page_down, key::page_up}, 0},
      {"page up near the top", {key::down, key::down, key::page_up}, 0},
      {"page down past the end", {key::page_down, key::page_down, key::page_down, key::page_down, key::page_down}, 106},
      {"end", {key::end}, 106},
      {"end then down", {key::end, key::down}, 106},
      {"end then up", {key::end, key::up}, 105},
      {"end then page up", {key::end, key::page_up}, 82},
      {"end then home", {key::end, key::home}, 0},
      {"home at the top", {key::home}, 0},
      {"grey keys of the enhanced keyboard", {{0xE0, 0x51}, {0xE0, 0x50}, {0xE0, 0x48}, {0xE0, 0x50}}, 25},
      {"grey end", {{0xE0, 0x4F}}, 106},
      {"other keys do nothing", {key::left, key::right, {0, 0x3C}, {'j', 0x24}, {'1', 0x02}, {0, 0x1B}}, 0},
  };
  PagerText t{numbered_lines(130)};
  Bytes file = pager_file(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pager p(file);
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key);
    for (KeyStroke k : c.keys) {
      p.pc.press(k);
      ASSERT_EQ(p.pc.run(), Stop::waiting_for_key) << p.pc.fault();
    }
    EXPECT_TRUE(shows_page(p.pc, t.lines, c.top));
    EXPECT_TRUE(shows_status(p.pc, c.top + 1, 130, share(c.top, 130)));
  }
}

TEST(PagerStub, EndShowsTheLastLineOfTheTextOnTheLastRow) {
  PagerText t{numbered_lines(50)};
  t.lines.back() = "das Ende";
  Pager p(pager_file(t));
  p.keys({key::end});
  EXPECT_EQ(p.pc.row_text(kRows - 1), record("das Ende"));
  EXPECT_TRUE(shows_status(p.pc, 27, 50, 100));
}

TEST(PagerStub, ShortTextFillsThePageWithBlanksAndDoesNotMove) {
  PagerText t{{"eins", "zwei", "drei"}, 0x1E, 0x4F};
  Pager p(pager_file(t));
  ASSERT_EQ(p.first_stop, Stop::waiting_for_key);
  EXPECT_TRUE(shows_page(p.pc, t.lines, 0, 0x1E));
  EXPECT_TRUE(shows_status(p.pc, 1, 3, 100)) << "all of a text shorter than the page";
  for (KeyStroke k : {key::down, key::page_down, key::end}) {
    p.keys({k});
    EXPECT_TRUE(shows_page(p.pc, t.lines, 0, 0x1E));
  }
}

TEST(PagerStub, EmptyTextShowsAnEmptyPageAndEndsCleanly) {
  Pager p(pager_file(PagerText{}));
  ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
  EXPECT_TRUE(shows_page(p.pc, {}, 0));
  EXPECT_TRUE(shows_status(p.pc, 0, 0, 100));
  EXPECT_EQ(p.keys({key::down, key::end, key::up, key::page_down}), Stop::waiting_for_key);
  EXPECT_TRUE(shows_page(p.pc, {}, 0));
  // Nothing to find, no line to go to.
  p.keys({{'/', 0x35}});
  p.type("x");
  p.keys({key::enter});
  EXPECT_TRUE(shows_status(p.pc, 0, 0, 100, "Nicht gefunden"));
  p.keys({{'g', 0x22}});
  p.type("5");
  p.keys({key::enter});
  EXPECT_TRUE(shows_page(p.pc, {}, 0));
  EXPECT_TRUE(shows_status(p.pc, 0, 0, 100));
  EXPECT_EQ(p.keys({key::escape}), Stop::ended);
  EXPECT_EQ(p.pc.exit_code(), 0);
}

TEST(PagerStub, EscapeOrQClearsTheScreenAndEndsWithCodeZero) {
  for (KeyStroke end : {key::escape, KeyStroke{'q', 0x10}, KeyStroke{'Q', 0x10}}) {
    SCOPED_TRACE(end.ascii);
    Pager p(pager_file(PagerText{numbered_lines(40)}));
    ASSERT_EQ(p.keys({key::page_down, end}), Stop::ended);
    EXPECT_EQ(p.pc.exit_code(), 0);
    for (int r = 0; r < 25; ++r) {
      EXPECT_EQ(p.pc.row_text(r), blanks()) << "row " << r;
      for (int c = 0; c < 80; ++c) ASSERT_EQ(p.pc.attr_at(r, c), 0x07) << r << "," << c;
    }
    EXPECT_EQ(p.pc.cursor_row(), 0);
    EXPECT_EQ(p.pc.cursor_col(), 0);
    EXPECT_TRUE(p.pc.unhandled().empty());
  }
}

TEST(PagerStub, AttributesOnColourAndMonochromeScreens) {
  struct Case {
    std::uint8_t mode, text, status, shown_text, shown_status;
  };
  const Case cases[] = {
      {3, 15, 112, 15, 112},
      {3, 0x1E, 0x4F, 0x1E, 0x4F},
      {7, 0x1E, 0x4F, 0x0F, 0x70},  // monochrome keeps only "bright"
      {7, 0x17, 0x30, 0x07, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " attributes " + std::to_string(c.text));
    PagerText t{numbered_lines(30), c.text, c.status};
    DosOptions o;
    o.video_mode = c.mode;
    Pager p(pager_file(t), o);
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key);
    EXPECT_EQ(p.pc.video_segment(), c.mode == 7 ? 0xB000 : 0xB800);
    EXPECT_TRUE(p.pc.modes_set().empty()) << "a text mode is kept";
    EXPECT_TRUE(shows_page(p.pc, t.lines, 0, c.shown_text));
    EXPECT_EQ(p.pc.attr_at(kRows, 0), c.shown_status);
    EXPECT_EQ(p.pc.attr_at(kRows, 79), c.shown_status);
    p.keys({key::down});
    EXPECT_TRUE(shows_page(p.pc, t.lines, 1, c.shown_text));
  }
}

TEST(PagerStub, MonochromeScreenLeavesColourMemoryAlone) {
  DosOptions o;
  o.video_mode = 7;
  DosEmulator pc(o);
  pc.fill(DosEmulator::linear(0xB800, 0), 4000, 0xAA);
  ASSERT_TRUE(pc.load(pager_file(PagerText{numbered_lines(30)})));
  ASSERT_EQ(pc.run(), Stop::waiting_for_key);
  EXPECT_EQ(pc.row_text(0), record(numbered(0)));
  for (std::uint8_t b : pc.read(DosEmulator::linear(0xB800, 0), 4000)) ASSERT_EQ(b, 0xAA);
}

// Graphics and 40 columns become mode 3; a text screen of 43 or 50 rows is
// kept, one of other rows set anew in its own mode, which gives 25 rows.
TEST(PagerStub, ScreensOtherThanEightyColumnsWithTwentyFiveFortyThreeOrFiftyRowsAreSetAnew) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t rows_less_one;  // 0040:0084h, zero on cards before the EGA
    std::vector<std::uint8_t> set;  // the modes the stub sets
    int rows;                       // the rows it uses
  };
  const std::vector<std::uint8_t> none, mode3{3}, mode7{7};
  const Case cases[] = {{0, 24, mode3, 25},    {1, 24, mode3, 25},  {4, 24, mode3, 25}, {0x13, 24, mode3, 25},
                        {0x13, 49, mode3, 25}, {3, 49, none, 50},   {3, 42, none, 43},  {2, 42, none, 43},
                        {3, 27, mode3, 25},    {3, 59, mode3, 25},  {3, 0, none, 25},   {2, 24, none, 25},
                        {7, 24, none, 25},     {7, 0, none, 25},    {7, 42, none, 43},  {7, 33, mode7, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " rows " + std::to_string(c.rows_less_one + 1));
    DosOptions o;
    o.video_mode = c.mode;
    DosEmulator pc(o);
    pc.poke(0x40, 0x84, c.rows_less_one);
    ASSERT_TRUE(pc.load(pager_file(PagerText{numbered_lines(30)})));
    ASSERT_EQ(pc.run(), Stop::waiting_for_key);
    EXPECT_EQ(pc.modes_set(), c.set);
    ASSERT_EQ(pc.rows(), c.rows);
    EXPECT_TRUE(shows_page(pc, numbered_lines(30), 0, c.mode == 7 ? 0x0F : 15));
    EXPECT_EQ(pc.row_text(c.rows - 1).substr(0, 6), " 1/30 ") << "the status line is the last row";
    EXPECT_EQ(pc.attr_at(c.rows - 1, 0), c.mode == 7 ? 0x70 : 112);
  }
}

TEST(PagerStub, FortyThreeAndFiftyRowScreensAreUsedWhole) {
  PagerText t{numbered_lines(300)};
  t.lines.back() = "die letzte Zeile";
  Bytes file = pager_file(t);
  for (int rows : {43, 50}) {
    SCOPED_TRACE(rows);
    const int text = rows - 1;
    Pager p(file, {}, [&](DosEmulator& pc) { pc.poke(0x40, 0x84, static_cast<std::uint8_t>(rows - 1)); });
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
    EXPECT_TRUE(shows_page(p.pc, t.lines, 0));
    EXPECT_TRUE(shows_status(p.pc, 1, 300, share(0, 300, text)));
    p.keys({key::page_down, key::down});
    EXPECT_TRUE(shows_page(p.pc, t.lines, text + 1));
    p.keys({key::end});
    EXPECT_TRUE(shows_page(p.pc, t.lines, 300 - text));
    EXPECT_EQ(p.pc.row_text(text - 1), record("die letzte Zeile"));
    EXPECT_TRUE(shows_status(p.pc, 300 - text + 1, 300, 100));
    p.keys({key::page_up, key::up});
    EXPECT_TRUE(shows_page(p.pc, t.lines, 300 - 2 * text - 1));
    // The help page and the fields keep to the screen's own rows.
    p.keys({key::f1});
    EXPECT_EQ(p.pc.row_text(text).substr(0, 4), status_head(300 - 2 * text, 300, 0).substr(0, 4));
    p.keys({key::space, {'g', 0x22}});
    EXPECT_EQ(p.pc.row_text(text).substr(0, 8), " Zeile: ");
    ASSERT_EQ(p.keys({key::escape, key::escape}), Stop::ended);
    for (int r = 0; r < rows; ++r) EXPECT_EQ(p.pc.row_text(r), blanks()) << "row " << r;
  }
}

TEST(PagerStub, NoteEndsTheStatusLineAtItsFirstZeroAndIsCutAtTheEndOfTheRow) {
  // The note stands at the end of the row, at least one blank after the
  // keys. The writer's own note shows whole beside every position a text
  // in memory can reach, four-digit numbers included.
  const std::string writers = "Datei wurde mit einer Kalvisto-Version erzeugt";
  struct Case {
    std::string note, shown;
    int lines;
    bool at_end;  // End pressed first
  };
  const Case cases[] = {
      {"kurz", "kurz", 30, false},
      {writers, writers, 30, false},
      {writers, writers, 3000, false},
      {writers, writers, 3000, true},
      {std::string("vor") + '\0' + "nach", "vor", 30, false},
      {std::string(64, 'N'), std::string(64, 'N'), 30, false},  // fills the area
      {std::string(64, 'N'), std::string(64, 'N'), 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note.substr(0, 8) + " " + std::to_string(c.lines) + (c.at_end ? " end" : ""));
    PagerText t{numbered_lines(c.lines)};
    t.note = c.note;
    DosEmulator pc;
    pc.fill(DosEmulator::linear(0xB800, 4000), 96, 0xAA);
    ASSERT_TRUE(pc.load(mz_from_com(pager_file(t))));
    ASSERT_EQ(pc.run(), Stop::waiting_for_key);
    int first = 1;
    if (c.at_end) {
      pc.press(key::end);
      ASSERT_EQ(pc.run(), Stop::waiting_for_key);
      first = c.lines - kRows + 1;
    }
    std::string left = status_head(first, c.lines, c.at_end ? 100 : share(0, c.lines));
    std::size_t at = std::max(left.size() + 1, 80 - std::min<std::size_t>(c.shown.size(), 80));
    std::string want = (left + blanks(at - left.size()) + c.shown).substr(0, 80);
    want += blanks(80 - want.size());
    EXPECT_EQ(pc.row_text(kRows), want);
    for (std::uint8_t b : pc.read(DosEmulator::linear(0xB800, 4000), 96)) ASSERT_EQ(b, 0xAA) << "past the status line";
  }
}

TEST(PagerStub, EscInsideARecordEndsTheTextThere) {
  PagerText t{numbered_lines(5)};
  t.lines[2] = std::string("halb") + '\x1b' + "weg";
  t.end_mark = false;
  Pager p(pager_file(t));
  ASSERT_EQ(p.first_stop, Stop::waiting_for_key);
  EXPECT_TRUE(shows_page(p.pc, {t.lines[0], t.lines[1], "halb"}, 0));
  EXPECT_TRUE(shows_status(p.pc, 1, 3, 100));
}

// Without a file of its own to read, the stub shows the records that DOS
// placed in memory, and never a byte it did not load: a COM program is
// given one 64 KB segment with its stack at the top, and the stub shows
// what lies below the stack and the room it needs.
TEST(PagerStub, LongComFileWithoutItsFileShowsTheRecordsBelowItsStack) {
  PagerText t{numbered_lines(1000)};  // about 80 KB
  Bytes file = pager_file(t);
  Bytes other = file;
  other[8] = 0x1F;  // the same text behind another stub
  const std::size_t text_at = pager_stub().size() + 0x100;  // offset of record 0 in the segment
  struct Case {
    const char* name;
    std::uint8_t dos_major;
    std::string path;
    std::function<void(DosEmulator&)> change;  // after loading
    std::uint16_t memory = 0xA000;              // the first paragraph beyond it
  };
  const auto none = [](DosEmulator&) {};
  const Case cases[] = {
      {"no room for a cache above the stack", 5, "C:\\PAGER.COM", none, 0x1000 + 0x1000 + 0x300},
      {"DOS 2 names no program", 2, "C:\\PAGER.COM", none},
      {"no name in the environment", 5, "", none},
      {"file gone after the start", 5, "C:\\PAGER.COM", [](DosEmulator& pc) { pc.remove_file("C:\\PAGER.COM"); }},
      {"another file under its name", 5, "C:\\PAGER.COM",
       [&](DosEmulator& pc) { pc.add_file("c:\\pager.com", other); }},
      {"its first read fails", 5, "C:\\PAGER.COM", [](DosEmulator& pc) { pc.fail_reads_after(0); }},
      {"the first read of records fails", 5, "C:\\PAGER.COM", [](DosEmulator& pc) { pc.fail_reads_after(1); }},
  };
  for (ComLimit limit : {ComLimit::segment, ComLimit::whole}) {
    for (const Case& c : cases) {
      if (limit == ComLimit::whole && c.memory != 0xA000) continue;  // the whole file would not fit
      SCOPED_TRACE(std::string(c.name) + (limit == ComLimit::segment ? ", segment" : ", whole"));
      DosOptions o;
      o.com_limit = limit;
      o.junk = 'J';
      o.dos_major = c.dos_major;
      o.program_path = c.path;
      o.memory_top = c.memory;
      Pager p(file, o, c.change);
      ASSERT_TRUE(p.loaded) << p.pc.load_error();
      ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
      long total = p.total();
      // The last record shown ends below the 512 bytes kept for the stack at
      // the top of the segment; the next one would reach into them.
      std::size_t end_of_last = text_at + 80 * static_cast<std::size_t>(total);
      EXPECT_LE(end_of_last, 0x10000u - 512);
      EXPECT_GT(end_of_last + 80, 0x10000u - 512);
      EXPECT_TRUE(shows_page(p.pc, t.lines, 0));
      ASSERT_EQ(p.keys({key::end}), Stop::waiting_for_key);
      EXPECT_TRUE(shows_page(p.pc, t.lines, total - kRows));
      EXPECT_EQ(p.pc.open_files(), 0) << "a file that cannot be shown is closed";
      EXPECT_EQ(p.keys({key::escape}), Stop::ended);
    }
  }
}

TEST(PagerStub, DosThatRefusesALongComFileNeverStartsIt) {
  DosOptions o;
  o.com_limit = ComLimit::refuse;
  Pager p(pager_file(PagerText{numbered_lines(1000)}), o);
  EXPECT_FALSE(p.loaded);
}

TEST(PagerStub, ComFileWithLittleMemoryKeepsToIt) {
  // 40 KB of memory for the program: the stack sits at its top.
  DosOptions o;
  o.memory_top = static_cast<std::uint16_t>(o.psp + 0xA00);
  o.junk = 'J';
  PagerText t{numbered_lines(600)};
  Pager p(pager_file(t), o);
  ASSERT_TRUE(p.loaded) << p.pc.load_error();
  ASSERT_EQ(p.first_stop, Stop::waiting_for_key);
  std::string status = p.status();
  int total = std::stoi(status.substr(status.find('/') + 1));
  EXPECT_LT(total, 600);
  EXPECT_GT(total, 400);
  p.keys({key::end});
  EXPECT_TRUE(shows_page(p.pc, t.lines, total - kRows));
}

TEST(PagerStub, LongTextInExeFormShowsCompletely) {
  struct Case {
    const char* name;
    int lines;
    std::uint16_t maxalloc;  // 0: the block is only as large as the image and its stack
    std::uint16_t sp = 0;    // a stack of its own behind the image, this small (0: 512 bytes)
  };
  const Case cases[] = {{"all memory", 3000, 0xFFFF},
                        {"tight block", 3000, 0},
                        {"short", 10, 0xFFFF},
                        {"short stack behind the image", 3000, 0xFFFF, 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagerText t{numbered_lines(c.lines)};
    t.lines.back() = "die letzte Zeile";
    DosOptions o;
    o.junk = 'J';
    Bytes file = pager_file(t);
    MzStack stack;
    if (c.sp != 0) stack = {false, static_cast<std::uint16_t>((file.size() + 15) / 16), c.sp};
    Pager p(mz_from_com(file, stack, c.maxalloc), o);
    ASSERT_TRUE(p.loaded) << p.pc.load_error();
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
    EXPECT_TRUE(shows_status(p.pc, 1, c.lines, share(0, c.lines)));
    EXPECT_TRUE(shows_page(p.pc, t.lines, 0));
    ASSERT_EQ(p.keys({key::end}), Stop::waiting_for_key);
    int top = std::max(0, c.lines - kRows);
    EXPECT_TRUE(shows_page(p.pc, t.lines, top));
    EXPECT_EQ(p.pc.row_text(std::min(c.lines, kRows) - 1), record("die letzte Zeile"));
    ASSERT_EQ(p.keys({key::up, key::page_up}), Stop::waiting_for_key);
    EXPECT_TRUE(shows_page(p.pc, t.lines, std::max(0, top - 25)));
    EXPECT_EQ(p.keys({key::home, key::escape}), Stop::ended);
    EXPECT_EQ(p.pc.exit_code(), 0);
  }
}

TEST(PagerStub, ExeWithItsStackInsideTheTextShowsOnlyWhatLiesBelowTheStack) {
  // A stack at the top of the PSP's segment, as a COM has it, lies inside a
  // long text: what is above its lowest reach is never trusted. SP 0 is
  // the same place as FFFEh once the first word is pushed.
  PagerText t{numbered_lines(3000)};
  for (std::uint16_t sp : {0xFFFE, 0x0000}) {
    SCOPED_TRACE(sp);
    MzStack stack{false, 0xFFF0, sp};  // SS relative to the load segment: the PSP
    Pager p(mz_from_com(pager_file(t), stack));
    ASSERT_TRUE(p.loaded) << p.pc.load_error();
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key);
    std::string status = p.status();
    int total = std::stoi(status.substr(status.find('/') + 1));
    EXPECT_GT(total, 700);
    EXPECT_LT(total, 820);
    p.keys({key::end});
    EXPECT_TRUE(shows_page(p.pc, t.lines, total - kRows));
  }
}

TEST(PagerStub, TextWithoutItsEndMarkStopsAtTheTopOfMemory) {
  // No ESC, and stale memory after the image: the scan ends at the top of
  // the program's memory (PSP:0002), with the last record that fits wholly
  // below it. Five tops a paragraph apart put the top at every distance
  // from a record's end that paragraphs can make.
  PagerText t{numbered_lines(2000)};
  t.end_mark = false;
  Bytes file = mz_from_com(pager_file(t), {false, 0xFFF0, 0x0100});  // stack in the PSP, below the text
  for (std::uint16_t top = 0x4000; top < 0x4005; ++top) {
    SCOPED_TRACE(top);
    DosOptions o;
    o.memory_top = top;
    o.junk = 'J';
    Pager p(file, o);
    ASSERT_TRUE(p.loaded) << p.pc.load_error();
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << "never runs on without end";
    std::size_t text_at = DosEmulator::linear(o.psp, 0x100) + pager_stub().size();
    std::string status = p.status();
    EXPECT_EQ(std::stoul(status.substr(status.find('/') + 1)), (top * 16u - text_at) / 80);
    EXPECT_EQ(p.keys({key::end, key::escape}), Stop::ended);
  }
}

}  // namespace
}  // namespace kal::test
