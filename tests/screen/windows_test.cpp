#include <optional>
#include <string>
#include <vector>

#include "screen/text_placement.h"
#include "screen_fixture.h"

namespace kal::test {
namespace {

using WindowTest = ScreenTest;

class MonoWindowTest : public ScreenTest {
 protected:
  MonoWindowTest() : ScreenTest(7) {}
};

TEST_F(WindowTest, OpenThenCloseLeavesEverythingAsBefore) {
  fill_pattern();
  con().window(10, 5, 60, 20);
  con().gotoxy(7, 3);
  con().set_attr(0x1E);
  const View before = view();

  open_window("Titel", 3, 6, 77, 22);
  EXPECT_EQ(window_count(), 1);
  con().write(Str("inside"));
  con().set_attr(0x4F);  // the caller's own business
  close_window();

  EXPECT_EQ(view(), before);
  EXPECT_EQ(window_count(), 0);
  EXPECT_EQ(save_buffer_fill(), 0);
  EXPECT_EQ(con().attr(), 0x4F);  // the attribute is not restored
}

TEST_F(WindowTest, NestedWindowsRestoreEachScreenInTurn) {
  fill_pattern();
  con().gotoxy(12, 9);
  std::vector<View> screens{view()};
  const int corners[][4] = {{2, 2, 60, 12}, {20, 8, 70, 20}, {10, 15, 79, 25}, {30, 4, 40, 9}};
  for (auto& c : corners) {
    open_window("W", c[0], c[1], c[2], c[3]);
    con().write(Str("text in window"));
    screens.push_back(view());
  }
  screens.pop_back();
  while (!screens.empty()) {
    close_window();
    EXPECT_EQ(view(), screens.back()) << "after closing down to " << screens.size() - 1;
    screens.pop_back();
  }
  EXPECT_EQ(window_count(), 0);
}

TEST_F(WindowTest, DrawsFrameTitleShadowAndClearsTheInside) {
  fill_pattern();
  for (int i = 0; i < 2000; ++i) con().poke(i, Cell{'.', 0x1E});
  con().set_attr(0x2F);
  open_window("Titel", 3, 6, 77, 22);

  // Frame in light green on black.
  EXPECT_EQ(at(3, 6), (Cell{201, 0x0A}));
  EXPECT_EQ(at(77, 6), (Cell{187, 0x0A}));
  EXPECT_EQ(at(3, 22), (Cell{200, 0x0A}));
  EXPECT_EQ(at(77, 22), (Cell{188, 0x0A}));
  EXPECT_EQ(at(4, 22), (Cell{205, 0x0A}));
  EXPECT_EQ(at(3, 7), (Cell{186, 0x0A}));
  EXPECT_EQ(at(77, 21), (Cell{186, 0x0A}));

  // " Titel " starts at column 3 + 2 + 72 div 2 - 7 div 2 = 38.
  EXPECT_EQ(fake.row(6).substr(37, 7), " Titel ");
  EXPECT_EQ(at(37, 6), (Cell{205, 0x0A}));
  EXPECT_EQ(at(38, 6).attr, 0x70);
  EXPECT_EQ(at(44, 6).attr, 0x70);
  EXPECT_EQ(at(45, 6), (Cell{205, 0x0A}));

  // The inside is the current window, cleared in the caller's attribute.
  EXPECT_EQ(con().win_x1(), 4);
  EXPECT_EQ(con().win_y1(), 7);
  EXPECT_EQ(con().win_x2(), 76);
  EXPECT_EQ(con().win_y2(), 21);
  EXPECT_EQ(con().where_x(), 1);
  EXPECT_EQ(con().where_y(), 1);
  EXPECT_EQ(at(4, 7), (Cell{' ', 0x2F}));
  EXPECT_EQ(at(76, 21), (Cell{' ', 0x2F}));

  // Covered area (3,6)-(79,23); the shadow keeps its characters.
  EXPECT_EQ(save_buffer_fill(), 77 * 18);
  EXPECT_EQ(at(78, 6), (Cell{'.', 0x1E}));  // top-right notch: covered, not shadowed
  EXPECT_EQ(at(79, 6), (Cell{'.', 0x1E}));
  EXPECT_EQ(at(3, 23), (Cell{'.', 0x1E}));  // bottom-left notch
  EXPECT_EQ(at(4, 23), (Cell{'.', 0x1E}));
  EXPECT_EQ(at(78, 7), (Cell{'.', 0x06}));
  EXPECT_EQ(at(79, 22), (Cell{'.', 0x06}));
  EXPECT_EQ(at(5, 23), (Cell{'.', 0x06}));
  EXPECT_EQ(at(79, 23), (Cell{'.', 0x06}));
  EXPECT_EQ(at(80, 7), (Cell{'.', 0x1E}));  // outside
  EXPECT_EQ(at(5, 24), (Cell{'.', 0x1E}));
}

struct ShadowCase {
  std::uint8_t before, colour, mono;
};

TEST(WindowShadow, RuleOnColourAndMonochromeScreens) {
  const ShadowCase cases[] = {
      {0x1E, 0x06, 0x70}, {0x07, 0x70, 0x70}, {0x8F, 0x70, 0x70}, {0xF9, 0x01, 0x70},
      {0x70, 0x00, 0x00}, {0xF0, 0x00, 0x00}, {0x78, 0x00, 0x00}, {0x7F, 0x07, 0x70},
  };
  for (int mode : {3, 7}) {
    FakePc machine({"/usr/bin/kalvisto"}, mode);
    window_system_startup();
    // Column 12 (1-based) of rows 2 to 9 lies in the shadow.
    for (std::size_t i = 0; i < std::size(cases); ++i)
      machine.machine.con.poke(static_cast<int>(i + 1) * 80 + 11, Cell{'x', cases[i].before});
    open_window("", 1, 1, 10, 10);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Cell c = machine.machine.con.cell(11, static_cast<int>(i + 1));
      EXPECT_EQ(c.ch, 'x');
      EXPECT_EQ(c.attr, mode == 7 ? cases[i].mono : cases[i].colour)
          << "mode " << mode << ", attribute " << int(cases[i].before);
    }
    EXPECT_EQ(monochrome(), mode == 7);
  }
}

TEST_F(MonoWindowTest, ShadowOnReverseVideoTurnsBlack) {
  for (int i = 0; i < 2000; ++i) con().poke(i, Cell{' ', 0x70});
  open_window("Info", 3, 6, 77, 22);
  EXPECT_EQ(at(78, 10).attr, 0x00);
  EXPECT_EQ(at(40, 23).attr, 0x00);
  EXPECT_EQ(at(80, 10).attr, 0x70);
}

TEST_F(WindowTest, WindowsAtTheScreenEdgeHaveNoShadow) {
  struct Case {
    int x2, y2;
    bool shadow;
  } cases[] = {{78, 24, true}, {79, 10, false}, {80, 10, false}, {40, 25, false}};
  for (auto c : cases) {
    open_window("", 1, 1, c.x2, c.y2);
    int cells = c.shadow ? (c.x2 + 2) * (c.y2 + 1) : c.x2 * c.y2;
    EXPECT_EQ(save_buffer_fill(), cells) << c.x2 << "," << c.y2;
    close_window();
  }
}

TEST_F(WindowTest, TitleOfFullWidthCoversBothCornersAndOneCellMore) {
  fill_pattern();
  open_window("abcd", 1, 1, 5, 3);  // the smallest window, the longest title
  EXPECT_EQ(fake.row(1).substr(0, 6), " abcd ");
  for (int x = 1; x <= 6; ++x) EXPECT_EQ(at(x, 1).attr, 0x70) << x;
  EXPECT_EQ(at(7, 1).ch, 'G');  // the shadow's notch keeps its cell
  // Its inside is three columns by one row.
  EXPECT_EQ(con().win_x1(), 2);
  EXPECT_EQ(con().win_x2(), 4);
  EXPECT_EQ(con().win_y1(), 2);
  EXPECT_EQ(con().win_y2(), 2);
}

TEST_F(WindowTest, EmptyTitleShowsTwoBlanks) {
  fill_pattern();
  open_window("", 10, 5, 30, 10);
  // 10 + 2 + 18 div 2 - 1 = 20
  EXPECT_EQ(at(19, 5), (Cell{205, 0x0A}));
  EXPECT_EQ(at(20, 5), (Cell{' ', 0x70}));
  EXPECT_EQ(at(21, 5), (Cell{' ', 0x70}));
  EXPECT_EQ(at(22, 5), (Cell{205, 0x0A}));
}

struct BadWindow {
  const char* title;
  int x1, y1, x2, y2, code;
};

TEST_F(WindowTest, WrongWindowsEndWithTheirWindowError) {
  const BadWindow cases[] = {
      {"", 1, 1, 4, 3, 3},           // four columns
      {"", 1, 1, 5, 2, 3},           // two rows
      {"", 0, 5, 40, 10, 3},         // left of the screen
      {"", 10, 5, 81, 10, 3},        // right of it
      {"", 5, 0, 40, 10, 3},         // above it
      {"", 5, 20, 40, 26, 3},        // below it
      {"abcde", 1, 1, 5, 3, 4},      // title one too long
      {"abcdefgh", 0, 0, 5, 2, 4},   // too long and wrong coordinates: 4 first
      {"", 10, 5, 6, 8, 4},          // x2 < x1: even the empty title is too long
  };
  for (const auto& c : cases) {
    FakePc machine;
    window_system_startup();
    int code = machine.run([&] { open_window(Str(std::string_view(c.title)), c.x1, c.y1, c.x2, c.y2); });
    EXPECT_EQ(code, c.code) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
}

TEST(WindowError, ClearsTheScreenAndNamesTheCause) {
  const Str messages[] = {"Zuviele Fenster geöffnet", "Fenster-Bufferüberlauf",
                          "Falsche Koordinaten des Fensters", "Überschrift des Fensters zu lang"};
  for (int code = 1; code <= 4; ++code) {
    FakePc machine;
    window_system_startup();
    machine.machine.con.window(20, 5, 60, 10);
    machine.machine.con.set_attr(0x1E);
    EXPECT_EQ(machine.run([&] { window_error(code); }), code);
    const Console& c = machine.machine.con;
    EXPECT_EQ(row_text(machine, 1), Str("Programm interner Fehler!"));
    EXPECT_EQ(row_text(machine, 2), "Fenster-Fehler ==> " + messages[code - 1]);
    EXPECT_EQ(row_text(machine, 3), Str("Programm angehalten ..."));
    EXPECT_EQ(row_text(machine, 4), Str());
    EXPECT_EQ(c.cell(0, 0).attr, 15);
    EXPECT_EQ(c.cell(79, 24), (Cell{' ', 15}));  // the whole screen was cleared
    EXPECT_EQ(c.win_x1(), 1);
    EXPECT_EQ(c.win_y2(), 25);
    EXPECT_EQ(last_window_error(), code);
  }
}

TEST_F(WindowTest, NineWindowsOpenTheTenthIsWindowError1) {
  for (int i = 0; i < 9; ++i) open_window("", 1 + i, 1 + i, 20 + i, 10 + i);
  EXPECT_EQ(window_count(), 9);
  EXPECT_EQ(fake.run([] { open_window("", 40, 10, 60, 20); }), 1);
}

TEST_F(WindowTest, ChecksRunInTheOrder4312) {
  // Nine windows that also leave too little room for a full-screen one.
  open_window("", 1, 1, 80, 25);
  open_window("", 1, 1, 80, 25);
  for (int i = 0; i < 7; ++i) open_window("", 1, 1, 5, 3);
  EXPECT_EQ(save_buffer_fill(), 4000 + 7 * 28);
  FakePc* f = &fake;
  EXPECT_EQ(f->run([] { open_window("", 1, 1, 80, 25); }), 1);        // 1 before 2
  EXPECT_EQ(f->run([] { open_window("", 1, 1, 80, 26); }), 3);        // 3 before 1
  EXPECT_EQ(f->run([] { open_window("too long", 1, 1, 5, 26); }), 4); // 4 before 3
}

TEST_F(WindowTest, TwoFullScreenWindowsFitAThirdOverflows) {
  open_window("", 1, 1, 80, 25);
  open_window("", 1, 1, 80, 25);
  EXPECT_EQ(save_buffer_fill(), 4000);
  open_window("", 1, 1, 20, 20);  // 22 x 21 of the 500 cells left, with its shadow
  EXPECT_EQ(save_buffer_fill(), 4462);
  close_window();
  EXPECT_EQ(fake.run([] { open_window("", 1, 1, 80, 25); }), 2);
}

TEST_F(WindowTest, TheLastCellOfTheSaveBufferCanBeUsed) {
  open_window("", 1, 1, 80, 25);
  open_window("", 1, 1, 80, 25);
  open_window("", 1, 1, 23, 19);  // 25 x 20 with its shadow: exactly the rest
  EXPECT_EQ(save_buffer_fill(), 4500);
  EXPECT_EQ(fake.run([] { open_window("", 1, 1, 5, 3); }), 2);
}

TEST_F(WindowTest, CloseWithNoWindowOpenDoesNothing) {
  fill_pattern();
  con().gotoxy(5, 5);
  const View before = view();
  close_window();
  EXPECT_EQ(view(), before);
  EXPECT_TRUE(fake.speaker.tones.empty());
  EXPECT_EQ(fake.clock.now_ms(), 0u);
}

TEST_F(WindowTest, OpenSweepsAndCloseClicks) {
  open_window("", 10, 5, 30, 10);
  EXPECT_EQ(fake.speaker.tones.size(), 5u);
  EXPECT_EQ(fake.speaker.tones.front().hz, 14080);
  fake.speaker.tones.clear();
  close_window();
  EXPECT_EQ(fake.speaker.tones.size(), 11u);
  EXPECT_EQ(fake.speaker.tones.front().hz, 8800);
  EXPECT_EQ(fake.speaker.tones.back().hz, 0);
}

TEST_F(WindowTest, SnapshotRoundTripBringsBackScreenWindowCursorAttribute) {
  fill_pattern();
  con().window(5, 3, 70, 20);
  con().gotoxy(9, 4);
  con().set_attr(0x3C);
  const View before = view();

  std::vector<std::uint8_t> buffer(kSnapshotBytes);
  save_snapshot(buffer.data());
  EXPECT_EQ(buffer[0], 0x3C);
  EXPECT_EQ(buffer[1], 9);
  EXPECT_EQ(buffer[2], 4);
  EXPECT_EQ(buffer[3], 4);
  EXPECT_EQ(buffer[4], 2);
  EXPECT_EQ(buffer[5], 69);
  EXPECT_EQ(buffer[6], 19);
  EXPECT_EQ(buffer[7], 'A');
  EXPECT_EQ(buffer[8], 1);

  con().set_colour_text_mode();
  con().write(Str("something else"));
  restore_snapshot(buffer.data());
  EXPECT_EQ(view(), before);
  EXPECT_EQ(con().attr(), 0x3C);
}

TEST_F(WindowTest, SnapshotsEmptyTheStackButKeepTheCellsTaken) {
  std::vector<std::uint8_t> buffer(kSnapshotBytes);
  for (bool restore : {false, true}) {
    FakePc machine;
    window_system_startup();
    open_window("", 1, 1, 40, 10);
    open_window("", 5, 5, 50, 15);
    const int fill = save_buffer_fill();
    if (restore) {
      restore_snapshot(buffer.data());
    } else {
      save_snapshot(buffer.data());
    }
    EXPECT_EQ(window_count(), 0);
    const auto screen = machine.machine.con.cells();
    machine.speaker.tones.clear();
    close_window();  // no longer reaches the windows
    EXPECT_EQ(machine.machine.con.cells(), screen);
    EXPECT_TRUE(machine.speaker.tones.empty());
    EXPECT_EQ(save_buffer_fill(), fill);
    // A window opened afterwards takes its cells above the forgotten ones.
    open_window("", 1, 1, 10, 5);
    EXPECT_EQ(save_buffer_fill(), fill + 12 * 6);
  }
}

TEST_F(WindowTest, ResetKeepsTheFillIndex) {
  open_window("", 1, 1, 10, 5);
  window_stack_reset();
  EXPECT_EQ(window_count(), 0);
  EXPECT_EQ(save_buffer_fill(), 72);
}

TEST(WindowSystem, StartUpTakesItsBuffersFromTheHeap) {
  FakePc machine;
  const auto free_before = machine.machine.heap.mem_avail();
  window_system_startup();
  // 4500 cells of two bytes and ten stack entries of 13 bytes (in 8-byte units).
  EXPECT_EQ(free_before - machine.machine.heap.mem_avail(), 9000 + 136);
}

TEST(WindowSystem, StartUpWithoutRoomIsHeapOverflow) {
  FakePc machine({"/usr/bin/kalvisto"}, 3, 8000);
  EXPECT_EQ(machine.run([] { window_system_startup(); }), 203);
}

TEST(WindowSystem, AFreshMachineStartsWithAnEmptyStack) {
  {
    FakePc first;
    window_system_startup();
    open_window("", 1, 1, 40, 10);
  }
  FakePc second;
  window_system_startup();
  EXPECT_EQ(window_count(), 0);
  EXPECT_EQ(save_buffer_fill(), 0);
}

TEST(WindowSystem, ANewMachineInTheOldOnesPlaceStartsAfresh) {
  for (bool heap_used_first : {false, true}) {
    std::optional<FakePc> machine;
    machine.emplace();
    window_system_startup();
    open_window("", 1, 1, 40, 10);
    open_window("", 5, 5, 50, 15);
    machine.reset();
    machine.emplace();  // same address, never started
    Heap::Buffer taken;
    if (heap_used_first) taken = pc().heap.take(20000);
    EXPECT_EQ(window_count(), 0) << heap_used_first;
    EXPECT_EQ(save_buffer_fill(), 0) << heap_used_first;
  }
}

TEST(MemoryTest, EnoughHeapOnlyResetsTheStack) {
  FakePc machine({"/usr/bin/kalvisto"}, 3, 9136 + 21240);
  window_system_startup();
  open_window("", 1, 1, 10, 5);
  EXPECT_EQ(machine.run([] { memory_test(); }), -1);
  EXPECT_EQ(window_count(), 0);
}

TEST(MemoryTest, TooLittleHeapShowsTheStartUpMemoryReport) {
  FakePc machine({"/usr/bin/kalvisto"}, 3, 9136 + 21224);
  window_system_startup();
  machine.machine.con.set_attr(0x1E);
  EXPECT_EQ(machine.run([] { memory_test(); }), 3);
  EXPECT_EQ(machine.row(1), std::string(80, ' '));
  EXPECT_EQ(machine.row(2), std::string(80, ' '));
  EXPECT_EQ(row_text(machine, 3),
            Str("Run Time Error, Modul: BlockMenue not enough memory to start program!"));
  EXPECT_EQ(row_text(machine, 4), Str("I can only access 21224 bytes from total 21224 bytes."));
  EXPECT_EQ(row_text(machine, 5), Str("Returned to DOS!"));
  EXPECT_EQ(machine.machine.con.cell(0, 2).attr, 15);
  EXPECT_EQ(machine.machine.con.cell(0, 6).attr, 7);  // text mode 3 cleared with the normal one
}

}  // namespace
}  // namespace kal::test
