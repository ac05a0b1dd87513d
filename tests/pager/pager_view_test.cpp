// The pager on Linux against the stub itself: the same pager file and the
// same keys give, screen for screen, the cells (characters and colours)
// and the beeps that the stub gives in the emulated PC, at 25, 43 and 50
// rows and on a monochrome screen. Then what only Linux has: a terminal
// that changes its size, and the mouse wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pager_file_reader.h"
#include "app/pager_view.h"
#include "stub/pager_screen.h"
#include "support/fake_pc.h"

namespace kal::test {
namespace {

struct Shot {
  int rows = 0;
  std::vector<Cell> cells;
  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < 80; ++c) s += static_cast<char>(cells[static_cast<std::size_t>(r) * 80 + c].ch);
    return s;
  }
};

Shot shot_of(const Console& con) {
  Shot s{con.rows(), {}};
  for (int r = 0; r < con.rows(); ++r)
    for (int c = 0; c < 80; ++c) s.cells.push_back(con.cell(c, r));
  return s;
}

Shot shot_of(const DosEmulator& pc) {
  Shot s{pc.rows(), {}};
  for (int r = 0; r < pc.rows(); ++r)
    for (int c = 0; c < 80; ++c) s.cells.push_back(Cell{pc.char_at(r, c), pc.attr_at(r, c)});
  return s;
}

testing::AssertionResult same(const Shot& view, const Shot& stub) {
  if (view.rows != stub.rows)
    return testing::AssertionFailure() << view.rows << " rows, the stub has " << stub.rows;
  for (int r = 0; r < view.rows; ++r)
    for (int c = 0; c < 80; ++c) {
      Cell a = view.cells[static_cast<std::size_t>(r) * 80 + c], b = stub.cells[static_cast<std::size_t>(r) * 80 + c];
      if (a != b)
        return testing::AssertionFailure() << "row " << r << " column " << c << ": '" << a.ch << "' in " << int{a.attr}
                                           << ", the stub has '" << b.ch << "' in " << int{b.attr} << "\n  view: \""
                                           << view.row(r) << "\"\n  stub: \"" << stub.row(r) << "\"";
    }
  return testing::AssertionSuccess();
}

struct Screens {
  std::vector<Shot> shots;  // before each key, then the last one
  int beeps = 0;
};

Screens stub_screens(const Bytes& file, const std::vector<KeyStroke>& keys, int rows, std::uint8_t mode) {
  DosOptions o;
  o.video_mode = mode;
  Pager p(file, o, [&](DosEmulator& pc) {
    if (rows != 25) pc.poke(0x40, 0x84, static_cast<std::uint8_t>(rows - 1));
  });
  Screens s;
  EXPECT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
  s.shots.push_back(shot_of(p.pc));
  for (KeyStroke k : keys) {
    p.pc.press(k);
    Stop stop = p.pc.run();
    s.shots.push_back(shot_of(p.pc));
    if (stop != Stop::waiting_for_key) {
      EXPECT_EQ(stop, Stop::ended);
      break;
    }
  }
  s.beeps = p.pc.beeps();
  return s;
}

Screens view_screens(const Bytes& file, const std::vector<KeyStroke>& keys, int rows, std::uint8_t mode) {
  FakePc fake({"kalvisto"}, mode);
  fake.display.shown_rows = rows;
  Screens s;
  fake.display.on_flush = [&](const Console& con) { s.shots.push_back(shot_of(con)); };
  for (KeyStroke k : keys) {
    if (k.ascii != 0)
      fake.keys.key(k.ascii);
    else
      fake.keys.ext(k.scan);
  }
  PagerReading r = read_pager_file(file);
  EXPECT_EQ(r.fault, PagerFault::none);
  show_pager_file(r.file);
  s.shots.push_back(shot_of(fake.machine.con));
  s.beeps = fake.speaker.bells;
  EXPECT_EQ(fake.keys.left(), 0u) << "the pager ended before its last key";
  return s;
}

std::vector<KeyStroke> typed(const std::string& text) {
  std::vector<KeyStroke> ks;
  for (unsigned char c : text) ks.push_back({c, 0});
  return ks;
}

std::vector<KeyStroke> operator+(std::vector<KeyStroke> a, const std::vector<KeyStroke>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const KeyStroke kF2{0, 0x3C}, kLeft = key::left, kBs = pager_key::backspace;
constexpr std::uint8_t kUe = 0x81, kAe = 0x84, kBigAe = 0x8E;

// A text with the same word in both cases and with umlauts, box drawing
// and a zero byte, so the search's folding and every glyph take part.
std::vector<std::string> mixed_lines(int n) {
  std::vector<std::string> v = numbered_lines(n);
  v[5] = "Hier wachsen " + std::string(1, static_cast<char>(kBigAe)) + "pfel und Birnen";
  v[12] = std::string("\xC9\xCD\xCD\xBB Kasten ") + std::string(1, '\0') + " und Null";
  v[120] = std::string(1, static_cast<char>(kBigAe)) + "PFEL im Keller, " + static_cast<char>(kAe) +
           "pfel im Garten, gr" + static_cast<char>(kUe) + "n";
  v[static_cast<std::size_t>(n - 1)] = "Das Ende der " + std::string(1, static_cast<char>(kAe)) + "pfel";
  return v;
}

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<KeyStroke> keys;
  int rows = 25;
  std::uint8_t mode = 3;
  std::uint8_t text_attr = 15, status_attr = 112;
  std::string note = "Datei wurde mit einer Probe erstellt.";
};

const std::string kAepfel = std::string(1, static_cast<char>(kAe)) + "pfel";

std::vector<Case> cases() {
  const std::vector<KeyStroke> moves = {key::down, key::down, key::down, key::up, key::page_down, key::page_down,
                                        key::space, key::page_up, key::enter, key::end, key::down, key::page_down,
                                        key::up, key::home, key::up, key::page_up, key::escape};
  const std::vector<KeyStroke> search =
      std::vector<KeyStroke>{{'/', 0}} + typed(kAepfel) + std::vector<KeyStroke>{key::enter, {'n', 0}, {'n', 0},
                                                                                pager_key::f3, pager_key::f3,
                                                                                pager_key::shift_f3, pager_key::shift_f3,
                                                                                {'N', 0}} +
      std::vector<KeyStroke>{{'s', 0}} + typed("zeile 2") + std::vector<KeyStroke>{kBs} + typed("3") +
      std::vector<KeyStroke>{key::enter, {'/', 0}, key::escape, {'/', 0}, key::enter, {'/', 0}, kBs, kBs} +
      typed("Kasten") + std::vector<KeyStroke>{key::enter, {'/', 0}} + typed("gibt es nicht") +
      std::vector<KeyStroke>{key::enter, key::down, pager_key::f3, key::home, pager_key::shift_f3, {'q', 0}};
  const std::vector<KeyStroke> backwards_first =
      std::vector<KeyStroke>{pager_key::shift_f3} + typed("Zeile 10") +
      std::vector<KeyStroke>{key::enter, key::end, pager_key::shift_f3, pager_key::shift_f3, key::page_up,
                             pager_key::f3, key::escape};
  const std::vector<KeyStroke> go_to =
      std::vector<KeyStroke>{{'g', 0}} + typed("150") + std::vector<KeyStroke>{key::enter, {'Z', 0}} + typed("0") +
      std::vector<KeyStroke>{key::enter, {'g', 0}} + typed("99999999") + std::vector<KeyStroke>{key::enter, {'G', 0}} +
      typed("12") + std::vector<KeyStroke>{kBs} + typed("3x9") +
      std::vector<KeyStroke>{key::enter, {'g', 0}, key::escape, {'z', 0}, {'a', 0}, key::down, key::enter, {'q', 0}};
  // Any key leaves the help page, Esc too; the keys after it count again.
  const std::vector<KeyStroke> help_then = {key::f1, {'x', 0}, {'h', 0}, key::up, key::page_down, key::f1,
                                            key::escape, key::down};
  const std::vector<KeyStroke> help = help_then + std::vector<KeyStroke>{key::escape};
  const std::vector<KeyStroke> ignored = {{'j', 0}, kLeft, kF2, {'a', 0}, {'1', 0}, key::escape};

  const std::vector<std::string> text = mixed_lines(300);
  std::vector<Case> v = {
      {"moves", text, moves},
      {"search", text, search},
      {"search backwards first", text, backwards_first},
      {"go to line", text, go_to},
      {"help", text, help},
      {"keys without a meaning", text, ignored},
      {"a text shorter than the page", numbered_lines(5),
       std::vector<KeyStroke>{key::down, key::end, key::page_down, {'/', 0}} + typed("3") +
           std::vector<KeyStroke>{key::enter, pager_key::f3, {'q', 0}}},
      {"no text at all", {},
       std::vector<KeyStroke>{key::down, key::end, {'/', 0}} + typed("x") +
           std::vector<KeyStroke>{key::enter, {'g', 0}} + typed("5") +
           std::vector<KeyStroke>{key::enter, key::f1, key::down, key::escape}},
      {"43 rows", text, moves, 43},
      {"50 rows: search", text, search, 50},
      {"50 rows: help and go to line", text, help_then + go_to, 50},
      {"monochrome", text, std::vector<KeyStroke>{{'/', 0}} + typed("Zeile 4") + std::vector<KeyStroke>{key::enter, key::f1, key::escape, key::escape}, 25, 7, 0x1E, 0x4F},
  };
  // Colours, and creator notes that end the status line, fill it, and
  // are missing.
  for (std::string note : {std::string(), std::string("kurz"), std::string(64, 'n')}) {
    Case c{"colours and a note", text,
           std::vector<KeyStroke>{{'/', 0}} + typed("Zeile 4") + std::vector<KeyStroke>{key::enter, key::escape},
           25, 3, 0x1E, 0x4F, note};
    v.push_back(c);
  }
  return v;
}

TEST(PagerView, ShowsWhatTheStubShowsKeyForKey) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.rows) + " rows, note of " +
                 std::to_string(c.note.size()));
    PagerText t{c.lines, c.text_attr, c.status_attr, c.note};
    Bytes file = pager_file(t);
    Screens stub = stub_screens(file, c.keys, c.rows, c.mode);
    Screens view = view_screens(file, c.keys, c.rows, c.mode);
    ASSERT_EQ(view.shots.size(), stub.shots.size());
    for (std::size_t i = 0; i < view.shots.size(); ++i)
      ASSERT_TRUE(same(view.shots[i], stub.shots[i])) << "after " << i << " keys";
    EXPECT_EQ(view.beeps, stub.beeps);
  }
}

// A text of more than 65,535 lines: the share on the status line comes
// from the stub's 16-bit division, and the numbers are whole.
TEST(PagerView, ALongTextShowsTheStubsFiguresKeyForKey) {
  const std::vector<KeyStroke> keys = std::vector<KeyStroke>{key::end, key::page_up, {'g', 0}} + typed("40001") +
                                      std::vector<KeyStroke>{key::enter, key::page_down, {'/', 0}} +
                                      typed("Zeile 69998") + std::vector<KeyStroke>{key::enter, key::escape};
  Bytes file = pager_file(PagerText{numbered_lines(70001)});
  Screens stub = stub_screens(file, keys, 25, 3);
  Screens view = view_screens(file, keys, 25, 3);
  ASSERT_EQ(view.shots.size(), stub.shots.size());
  for (std::size_t i = 0; i < view.shots.size(); ++i)
    ASSERT_TRUE(same(view.shots[i], stub.shots[i])) << "after " << i << " keys";
}

// A terminal of any size gives the pager its rows, and one that changes
// its size while the pager waits has it laid out anew: the same top line,
// kept within the text, the status line on the new last row.
TEST(PagerView, ATerminalOfAnyRowsIsFilledAndAResizeLaysThePageOutAnew) {
  FakePc fake({"kalvisto"});
  fake.display.shown_rows = 60;
  const std::vector<std::string> lines = numbered_lines(100);
  PagerReading r = read_pager_file(pager_file(PagerText{lines}));
  ASSERT_EQ(r.fault, PagerFault::none);
  // End, then keys without a meaning while the terminal grows past what a
  // screen may have and shrinks to 30 rows, then Q.
  fake.keys.ext(scan::kEnd);
  fake.keys.type("xxxq");
  std::vector<Shot> shots;
  fake.display.on_flush = [&](const Console& con) {
    shots.push_back(shot_of(con));
    if (shots.size() == 2) fake.display.shown_rows = 300;
    if (shots.size() == 4) fake.display.shown_rows = 30;
  };
  show_pager_file(r.file);
  ASSERT_EQ(shots.size(), 5u);
  const std::size_t at_end = 1;
  EXPECT_EQ(shots[0].rows, 60);
  EXPECT_EQ(shots[0].row(0), record(lines[0]));
  EXPECT_EQ(shots[0].row(59).substr(0, 14), " 1/100  59%  F");
  // End: the last 59 lines.
  EXPECT_EQ(shots[at_end].row(0), record(lines[41]));
  EXPECT_EQ(shots[at_end].row(58), record(lines[99]));
  // 255 rows: all the text and blank rows below it; the top line is kept
  // within the text.
  EXPECT_EQ(shots[2].rows, Console::kMaxRows);
  EXPECT_EQ(shots[2].row(0), record(lines[0]));
  EXPECT_EQ(shots[2].row(99), record(lines[99]));
  EXPECT_EQ(shots[2].row(100), blanks());
  EXPECT_EQ(shots[2].row(254).substr(0, 15), " 1/100  100%  F");
  // 30 rows: the page from the same top line.
  EXPECT_EQ(shots[4].rows, 30);
  EXPECT_EQ(shots[4].row(0), record(lines[0]));
  EXPECT_EQ(shots[4].row(28), record(lines[28]));
  EXPECT_EQ(shots[4].row(29).substr(0, 14), " 1/100  29%  F");
  // Q leaves the screen blank, the cursor at its top.
  const Console& con = fake.machine.con;
  EXPECT_EQ(shot_of(con).row(29), blanks());
  EXPECT_EQ(con.cursor_row(), 0);
  EXPECT_FALSE(con.cursor_hidden());
}

// The wheel moves the page by a line a notch, up and down; the buttons do
// nothing, and a button held down does not keep the pager busy.
TEST(PagerView, TheMouseWheelMovesThePageAndTheButtonsDoNothing) {
  FakePc fake({"kalvisto"});
  fake.mouse.present = true;
  const std::vector<std::string> lines = numbered_lines(100);
  PagerReading r = read_pager_file(pager_file(PagerText{lines}));
  std::vector<Shot> shots;
  int step = 0;
  // Each look at an empty keyboard finds the next mouse event; keys come
  // only at the end.
  fake.keys.end_is_final = false;
  fake.display.on_flush = [&](const Console& con) {
    shots.push_back(shot_of(con));
    switch (step++) {
      case 0: fake.mouse.motion.vertical = 3 * 8; break;  // three notches down
      case 1: fake.mouse.motion.vertical = -8; break;     // one up
      case 2: fake.mouse.buttons = 1; break;              // the left button, held
      case 3: fake.mouse.buttons = 0; fake.mouse.motion.vertical = -40; break;
      default: fake.keys.key('q'); break;
    }
  };
  show_pager_file(r.file);
  ASSERT_GE(shots.size(), 5u);
  EXPECT_EQ(shots[1].row(0), record(lines[3]));
  EXPECT_EQ(shots[2].row(0), record(lines[2]));
  EXPECT_EQ(shots[3].row(0), record(lines[2])) << "a click moves nothing";
  EXPECT_EQ(shots[4].row(0), record(lines[0])) << "the wheel stops at the first line";
}

}  // namespace
}  // namespace kal::test
