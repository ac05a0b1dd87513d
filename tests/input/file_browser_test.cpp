// The file browser on a temporary directory tree: its frame and lines, the
// bar, scrolling, directory mode, the result path and the way back.
#include "input/file_browser.h"

#include <gtest/gtest.h>

#include "editor_keys.h"
#include "input_fixture.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

using namespace keys;

constexpr int kX = 30, kY = 7, kRows = 12;
constexpr std::uint8_t kBar = 0x70, kList = 0x1E;

class FileBrowser : public InputTest {
 protected:
  explicit FileBrowser(bool with_mouse = false) : InputTest(with_mouse) {}

  Str browse(const std::string& typed) {
    fake.keys.type(typed);
    con().window(1, 1, 80, 25);
    return file_browser("*.*", kX, kY, kRows);
  }
  // List row r (1-based) as shown: window columns 2 to 38.
  static std::string line(const Shown& s, int r) {
    std::string out;
    for (int x = kX + 2; x <= kX + 38; ++x) out += static_cast<char>(s.at(x, kY + r).ch);
    return out;
  }
  static std::string name_of(const Shown& s, int r) { return line(s, r).substr(0, 12); }
  static bool bar_on(const Shown& s, int r) { return s.at(kX + 2, kY + r).attr == kBar; }
  int bar_row(const Shown& s) {
    for (int r = 1; r <= kRows; ++r)
      if (bar_on(s, r)) return r;
    return 0;
  }
  std::string here() { return fake.dos.current_dir().str(); }
  Str path_of(const std::string& dir, const std::string& name) {
    return Str(std::string_view(dir + (dir.size() > 3 ? "\\" : "") + name));
  }

  TempDir tree;
};

// A list line: name in 12, three blanks, the text, and the size in 9.
std::string expected_line(const std::string& name, const std::string& text, const std::string& size) {
  std::string s = name;
  s.resize(12, ' ');
  s.append("   ").append(text);
  if (!size.empty()) s.append(1, ' ').append(9 - size.size(), ' ').append(size);
  s.resize(37, ' ');
  return s;
}

TEST_F(FileBrowser, FrameLinesAndColours) {
  tree.file("BRIEF.TXT", 1234567, 2021, 3, 5);
  tree.file("AB.C", 5, 1999, 12, 24);
  tree.file("README", 0, 2000, 10, 1);
  const Console::Screen before = con().cells();
  EXPECT_EQ(browse(kEsc), Str());

  ASSERT_EQ(waits.shown.size(), 1u);
  const Shown& s = waits.shown[0];
  auto screen_cols = [&](int y, int from, int to) {
    std::string r;
    for (int x = from; x <= to; ++x) r += static_cast<char>(s.at(x, y).ch);
    return r;
  };
  const std::string dash(1, '\xC4');
  std::string top = "\xDA", bottom = "\xC0";
  for (int i = 0; i < 18; ++i) top += dash;
  top += "(C)";
  for (int i = 0; i < 18; ++i) top += dash;
  top += "\xBF";
  for (const char* part : {"\xC4\xC4\xC4\xC4\xC4\xC4", "[V]", "\xC4\xC4", "Ver.wechseln", "\xC4\xC4\xC4\xC4\xC4\xC4",
                           "[ESC]", "\xC4\xC4\xC4\xC4\xC4", "\xD9"})
    bottom += part;
  EXPECT_EQ(screen_cols(kY, kX, kX + 40), top);
  EXPECT_EQ(screen_cols(kY + kRows + 1, kX, kX + 40), bottom);
  for (int r = 1; r <= kRows; ++r) {
    EXPECT_EQ(s.at(kX, kY + r).ch, 0xB3);
    EXPECT_EQ(s.at(kX + 40, kY + r).ch, 0xB3);
  }
  EXPECT_EQ(s.at(kX, kY).attr, 0x1B);       // light cyan on blue
  EXPECT_EQ(s.at(kX + 20, kY).attr, 0x1C);  // the drive letter light red

  EXPECT_EQ(line(s, 1), expected_line("AB      .C", "24. Dez 1999", "5"));
  EXPECT_EQ(line(s, 2), expected_line("BRIEF   .TXT", cp437(" 5. Mär 2021"), "1.234.567"));
  EXPECT_EQ(line(s, 3), expected_line("README", " 1. Okt 2000", ""));  // size 0: none
  for (int r = 4; r <= kRows; ++r) EXPECT_EQ(line(s, r), std::string(37, ' ')) << r;
  EXPECT_EQ(s.at(kX + 1, kY + 5).attr, kList);

  // The bar covers exactly the stored name, "AB      .C".
  for (int x = kX + 2; x < kX + 12; ++x) EXPECT_EQ(s.at(x, kY + 1).attr, kBar) << x;
  EXPECT_EQ(s.at(kX + 12, kY + 1).attr, kList);

  EXPECT_EQ(con().cells(), before);
  EXPECT_EQ(last_key(), 27);
}

TEST_F(FileBrowser, EnterReturnsTheFullPathAndEveryKeyClicks) {
  tree.file("A.TXT");
  tree.file("B.TXT");
  const std::string dir = here();
  EXPECT_EQ(browse(kDown + kEnter), path_of(dir, "B.TXT"));
  EXPECT_EQ(last_key(), 0);
  int clicks = 0;
  for (const Tone& t : fake.speaker.tones) clicks += t.hz == 3000;
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(fake.speaker.tones.back().hz, 0);
}

TEST_F(FileBrowser, KeepsTheScreenWindowAttributeAndHeap) {
  tree.file("A.TXT");
  con().window(3, 4, 60, 20);
  con().set_attr(0x4A);
  con().gotoxy(7, 9);
  const auto free_before = fake.machine.heap.mem_avail();
  fake.keys.type(kEnter);
  file_browser("*.*", kX - 2, kY - 3, kRows);  // relative to the whole screen is the caller's job
  EXPECT_EQ(con().win_x1(), 3);
  EXPECT_EQ(con().win_y2(), 20);
  EXPECT_EQ(con().where_x(), 7);
  EXPECT_EQ(con().where_y(), 9);
  EXPECT_EQ(con().attr(), 0x4A);
  EXPECT_EQ(fake.machine.heap.mem_avail(), free_before);
}

TEST_F(FileBrowser, ShortListStopsOnTheLastEntry) {
  for (const char* n : {"F1", "F2", "F3"}) tree.file(n);
  const std::string dir = here();
  EXPECT_EQ(browse(times(5, kDown) + kEnter), path_of(dir, "F3"));
  EXPECT_EQ(bar_row(waits.shown.back()), 3);
}

TEST_F(FileBrowser, ScrollsOneLineAtTheEdges) {
  for (int i = 1; i <= 13; ++i) tree.file(std::string(i < 10 ? "F0" : "F") + std::to_string(i));
  const std::string dir = here();
  // Down to row 12, one more scrolls; back up to the top, one more scrolls back.
  Str r = browse(times(11, kDown) + kDown + kDown + times(11, kUp) + kUp + kEnter);
  EXPECT_EQ(r, path_of(dir, "F01"));
  const auto& w = waits.shown;
  ASSERT_EQ(w.size(), 26u);
  EXPECT_EQ(bar_row(w[11]), 12);
  EXPECT_EQ(name_of(w[11], 12), "F12         ");
  // Scrolled: F02 on top, F13 under the bar on row 12.
  EXPECT_EQ(name_of(w[12], 1), "F02         ");
  EXPECT_EQ(name_of(w[12], 12), "F13         ");
  EXPECT_EQ(bar_row(w[12]), 12);
  EXPECT_EQ(line(w[12], 12).substr(30), "      1");
  // Down at the end changes nothing.
  EXPECT_EQ(name_of(w[13], 1), "F02         ");
  EXPECT_EQ(bar_row(w[13]), 12);
  EXPECT_EQ(bar_row(w[24]), 1);
  EXPECT_EQ(name_of(w[24], 1), "F02         ");
  EXPECT_EQ(name_of(w[25], 1), "F01         ");
  EXPECT_EQ(name_of(w[25], 12), "F12         ");
  EXPECT_EQ(bar_row(w[25]), 1);
}

struct PageCase {
  const char* what;
  std::string keys;
  int row;
  const char* chosen;
};

TEST_F(FileBrowser, PageKeysMoveTheBarWithinTheRowsShown) {
  for (const char* n : {"F1", "F2", "F3", "F4", "F5"}) tree.file(n);
  const std::string dir = here();
  const PageCase cases[] = {
      {"PgDn with 5 entries", kPgDn, 5, "F5"},
      {"PgDn from row 2", kDown + kPgDn, 5, "F5"},
      {"PgUp from row 3", kDown + kDown + kPgUp, 1, "F1"},
      {"PgDn, then PgUp", kPgDn + kPgUp, 1, "F1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    waits.shown.clear();
    EXPECT_EQ(browse(c.keys + kEnter), path_of(dir, c.chosen));
    EXPECT_EQ(bar_row(waits.shown.back()), c.row);
  }
}

TEST_F(FileBrowser, NoFileShowsZeroFilesAndEnterGivesTheDirectory) {
  tree.dir("SUB");
  const std::string dir = here();
  EXPECT_EQ(browse(kEnter), Str(std::string_view(dir + "\\")));
  const Shown& s = waits.shown[0];
  EXPECT_EQ(line(s, 1), expected_line("", "0 Files", ""));
  EXPECT_EQ(bar_row(s), 0);  // an empty name: no bar
}

TEST_F(FileBrowser, DirectoryModeInASubdirectory) {
  tree.dir("SUB1");
  tree.dir("SUB2");
  tree.file("TOP.TXT");
  tree.file("SUB1/INNER.TXT");
  const std::string dir = here();
  // V; down to SUB1 and in; Escape back to the files of SUB1; pick INNER.TXT.
  Str r = browse(std::string("v") + kDown + kEnter + kEsc + kEnter);
  EXPECT_EQ(r, path_of(dir, "SUB1\\INNER.TXT"));
  EXPECT_EQ(here(), dir);

  const auto& w = waits.shown;
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(line(w[1], 1), expected_line("\\", "Dircetory", ""));
  EXPECT_EQ(line(w[1], 2), expected_line("..", "Dircetory", ""));
  EXPECT_EQ(line(w[1], 3), expected_line("SUB1", "Dircetory", ""));
  EXPECT_EQ(line(w[1], 4), expected_line("SUB2", "Dircetory", ""));
  EXPECT_EQ(bar_row(w[1]), 2);  // on ".."
  for (int x = kX + 2; x < kX + 14; ++x) EXPECT_EQ(w[1].at(x, kY + 2).attr, kBar) << x;
  EXPECT_EQ(name_of(w[3], 1), "\\           ");  // inside SUB1, listed again
  EXPECT_EQ(name_of(w[3], 3), std::string(12, ' '));
  EXPECT_EQ(name_of(w[4], 1), "INNER   .TXT");

  // Entering directory mode sounds 440 Hz for 10 ms.
  bool cue = false;
  const auto& t = fake.speaker.tones;
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    cue |= t[i].hz == 440 && t[i + 1] == Tone{t[i].at + 10, 0};
  EXPECT_TRUE(cue);
}

TEST_F(FileBrowser, BackslashGoesToTheRootAndDotDotUpOneLevel) {
  tree.dir("SUB/DEEP");
  fs::current_path(tree.path / "SUB" / "DEEP");
  const std::string deep = here();
  // ".." (the bar starts there), then Escape: the files of SUB.
  EXPECT_EQ(browse(std::string("V") + kEnter + kEsc + kEnter),
            Str(std::string_view(deep.substr(0, deep.rfind('\\')) + "\\")));
  EXPECT_EQ(here(), deep);

  // Up to "\", then Escape: a file of the root, or "0 Files" there.
  waits.shown.clear();
  Str r = browse(std::string("V") + kUp + kEnter + kEsc + kEnter);
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r.substr(0, 3), Str("C:\\"));
  if (r.size() > 3) {
    EXPECT_NE(r[3], '\\');  // no second backslash after a root
  }
  EXPECT_EQ(here(), deep);
}

TEST_F(FileBrowser, DirectoryModeInTheRootStartsOnRowOne) {
  fs::current_path("/");
  browse(std::string("V") + kEsc + kEsc);
  const Shown& s = waits.shown[1];
  EXPECT_EQ(bar_row(s), 1);
  EXPECT_NE(name_of(s, 1), "\\           ");
  EXPECT_EQ(line(s, 1).substr(15, 9), "Dircetory");
  EXPECT_EQ(here(), "C:\\");
}

TEST_F(FileBrowser, EscapeInDirectoryModeListsTheFilesOfTheDirectoryReached) {
  tree.file("TOP.TXT");
  tree.file("SUB/IN.TXT");
  const std::string dir = here();
  browse(std::string("V") + kDown + kEnter + kEsc + kEsc);
  EXPECT_EQ(name_of(waits.shown[4], 1), "IN      .TXT");
  EXPECT_EQ(here(), dir);
}

TEST_F(FileBrowser, CtrlF10ReadsTheDirectoryAgain) {
  tree.file("B.TXT");
  tree.file("C.TXT");
  browse(kDown + kCtrlF10 + kEsc);
  tree.file("A.TXT");
  // Not yet there when the list was read; a fresh start puts the bar on row 1.
  EXPECT_EQ(bar_row(waits.shown[2]), 1);
  waits.shown.clear();
  const std::string dir = here();
  fake.keys.type(kCtrlF10 + kEnter);
  con().window(1, 1, 80, 25);
  EXPECT_EQ(file_browser("*.*", kX, kY, kRows), path_of(dir, "A.TXT"));
}

class FileBrowserMouse : public FileBrowser {
 protected:
  FileBrowserMouse() : FileBrowser(true) {}
};

TEST_F(FileBrowserMouse, MouseMovesTheBarAndItsButtonsEnd) {
  tree.file("A.TXT");
  tree.file("B.TXT");
  const std::string dir = here();
  fake.mouse.motion = {0, 5};  // down
  int step = 0;
  fake.keys.mouse_pending = [&] {
    // Then sideways (nothing), then the left button: Enter.
    if (fake.clock.now_ms() == 300 && step == 0) fake.mouse.motion = {7, 0}, step = 1;
    if (fake.clock.now_ms() == 600) fake.mouse.buttons = 1;
    return fake.mouse.buttons != 0 || fake.mouse.motion.horizontal != 0;
  };
  EXPECT_EQ(browse(""), path_of(dir, "B.TXT"));
  EXPECT_EQ(last_key(), 0);
}

TEST_F(FileBrowserMouse, RightButtonLeavesWithEscape) {
  tree.file("A.TXT");
  fake.mouse.buttons = 2;
  EXPECT_EQ(browse(""), Str());
  EXPECT_EQ(last_key(), 27);
}

TEST_F(FileBrowser, ADirectoryThatCannotBeEnteredListsTheOldOneAgain) {
  tree.dir("GONE");
  tree.dir("STAY");
  const std::string dir = here();
  fake.keys.type(std::string("V") + kDown);
  // Removed after the list was shown, before Enter.
  fake.keys.type(kEnter, 100);
  fake.keys.type(kEsc + kEsc, 200);
  fake.keys.mouse_pending = nullptr;
  fake.mouse.present = true;
  detect_mouse();
  fake.keys.mouse_pending = [&] {
    if (fake.clock.now_ms() == 50) fs::remove(tree.path / "GONE");
    return false;
  };
  con().window(1, 1, 80, 25);
  file_browser("*.*", kX, kY, kRows);
  const auto& w = waits.shown;
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(name_of(w[2], 3), "GONE        ");
  EXPECT_EQ(name_of(w[3], 3), "STAY        ");
  EXPECT_EQ(name_of(w[3], 1), "\\           ");
  EXPECT_EQ(here(), dir);
}

// A Linux folder has no order of its own: the list goes by the names as
// shown (the base name, then the extension), whatever their host spelling.
TEST_F(FileBrowser, ListsInTheOrderOfTheNamesShown) {
  for (const char* name : {"kalvisto.cfg", "F1.TXT", "brief.com", "BRIEF.TXT", "A-B.TXT", "A.TXT"}) tree.file(name);
  for (const char* name : {"zdir", "Adir", "mdir"}) tree.dir(name);
  browse(std::string("V") + kEsc + kEsc);
  const auto& w = waits.shown;
  ASSERT_EQ(w.size(), 3u);
  const char* files[] = {"A       .TXT", "A-B     .TXT", "BRIEF   .COM", "BRIEF   .TXT", "F1      .TXT",
                         "KALVISTO.CFG"};
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(name_of(w[0], r), files[r - 1]) << r;
  // Directories: "\" and ".." first, then by name.
  const char* dirs[] = {"\\           ", "..          ", "ADIR        ", "MDIR        ", "ZDIR        "};
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(name_of(w[1], r), dirs[r - 1]) << r;
}

TEST_F(FileBrowser, MoreThan240FilesListTheFirst240AndSayOverflow) {
  for (int i = 1; i <= 241; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "F%03d", i);
    tree.file(n);
  }
  const std::string dir = here();
  EXPECT_EQ(browse(times(245, kDown) + kEnter), path_of(dir, "F240"));
  EXPECT_EQ(fake.speaker.bells, 1);
  std::string notice;
  for (int x = kX + 21; x < kX + 30; ++x) notice += static_cast<char>(waits.shown[0].at(x, kY).ch);
  EXPECT_EQ(notice, cp437("Überlauf!"));
}

TEST_F(FileBrowser, MoreThan240DirectoriesListTheFirst240AndSayOverflow) {
  for (int i = 1; i <= 241; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "D%03d", i);
    tree.dir(n);
  }
  // "\" and ".." come first, so D238 is the last one listed.
  browse(std::string("V") + times(245, kDown) + kEnter + kEsc + kEsc);
  const auto& w = waits.shown;
  EXPECT_EQ(name_of(w[246], kRows), "D238        ");
  // A scrolled-in directory line shows its size 0.
  EXPECT_EQ(line(w[246], kRows).substr(25, 9), "        0");
  EXPECT_EQ(fake.speaker.bells, 1);
  std::string notice;
  for (int x = 1; x <= 9; ++x) notice += static_cast<char>(w[1].at(x, 1).ch);
  EXPECT_EQ(notice, cp437("Überlauf!"));
  // Enter changed into D238 and listed again.
  EXPECT_EQ(name_of(w[247], 2), "..          ");
}

TEST_F(FileBrowser, ReturnsToADirectoryDeeperThan65Characters) {
  const std::string deep = "LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/LEVEL006/LEVEL007/LEVEL008";
  tree.dir(deep);
  fs::current_path(tree.path / deep);
  const std::string dir = here();
  ASSERT_GT(dir.size(), 65u);
  browse(std::string("V") + kEnter + kEsc + kEsc);  // up one level, then leave
  EXPECT_EQ(here(), dir);
}

}  // namespace
}  // namespace kal::test
