// The built program in tmux as a Linux user meets it: small terminals,
// the screen left after every end, the mouse at rest and its wheel and
// buttons, long paths typed and stored, names refused, the browser's
// order, terminals without colours or mouse, and the ways stdout leaves
// the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/settings_record.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace kal::test {
namespace {

const std::string kBannerTop = "╔" + [] {
  std::string s;
  for (int i = 0; i < 78; ++i) s += "═";
  return s;
}() + "╗";

class InTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "no tmux";
    dir.write("brief.txt", "Lieber Hans,\r\nes geht mir gut.\r\n");
  }
  // The program with its arguments as a shell line.
  static std::string kalvisto(const std::vector<std::string>& args) {
    std::string line = "kalvisto";
    for (const auto& a : args) line += " " + sh_quote(a);
    return line;
  }
  // Answers a question once it shows and the program waits for the key.
  void answer(const std::string& question, const std::string& key) {
    ASSERT_TRUE(pane.answer(question, {key})) << pane.screen();
  }
  // The row (1-based) that holds the text, 0 if none.
  int row_of(const std::string& text) {
    for (int r = 1; r <= 60; ++r)
      if (pane.row(r).find(text) != std::string::npos) return r;
    return 0;
  }

  TempDir dir{false};
  TmuxPane pane;
};

// The request and the hint as an 80-column pane shows them, broken at blanks.
const std::string kRequest =
    "Bitte das Terminal auf mindestens 80×25 Zeichen vergrößern (jetzt 80×24). Strg-C\nbeendet";
const std::string kHint =
    "xterm: mit XTerm*allowWindowOps: true vergrößert es sich selbst, sonst das\nFenster von Hand vergrößern";

TEST_F(InTmux, InASmallTerminalKeysAreDroppedAndTheUnseenScreenIsWrittenAtTheEnd) {
  ASSERT_TRUE(pane.start(dir.path, kalvisto({"brief.txt", "brief"}), 80, 24));
  // tmux keeps the pane's size: the request, and a second later the hint.
  ASSERT_TRUE(pane.wait_for(kRequest + "\n" + kHint)) << pane.screen();
  // The dialogue behind the request is drawn, unseen, only when the
  // program waits for the margin.
  ASSERT_TRUE(pane.program_waits_for_key()) << pane.screen();
  // Escape would end the run: typed unseen, it is dropped. Ctrl-C is no
  // key and ends the program at once, with the screen it could not show
  // written out.
  ASSERT_TRUE(pane.key_to_unseen("Escape"));
  pane.keys({"C-c"});
  ASSERT_TRUE(pane.wait_for("Ende 255")) << pane.screen();
  // The request and the hint, then the screen as plain mode writes it, then "^C".
  std::string s = pane.screen_and_history();
  const std::string shown = kRequest + "\n" + kHint + "\n" + kBannerTop + "\n║           Kalvisto";
  EXPECT_NE(s.find(shown), std::string::npos) << s;
  EXPECT_NE(s.find("Länge für linken Rand (0..20) : 1"), std::string::npos) << s;
  EXPECT_EQ(s.find("Vom Benutzer abgebrochen"), std::string::npos) << s;
  EXPECT_NE(s.find("═╝\n^C\nEnde 255"), std::string::npos) << s;
  EXPECT_TRUE(pane.terminal_cooked());
}

// A margin, Enter and Escape typed blind answer nothing: once the pane is
// 80x25 the margin question waits with the value offered.
TEST_F(InTmux, KeysTypedWhileTooSmallAreNotTakenOnceTheScreenShows) {
  ASSERT_TRUE(pane.start(dir.path, kalvisto({"brief.txt", "brief"}), 80, 24));
  ASSERT_TRUE(pane.wait_for(kRequest)) << pane.screen();
  ASSERT_TRUE(pane.program_waits_for_key()) << pane.screen();
  for (const char* key : {"5", "Enter", "Escape"}) ASSERT_TRUE(pane.key_to_unseen(key)) << key;
  pane.tmux({"resize-window", "-t", "s", "-x", "80", "-y", "25"});
  ASSERT_TRUE(pane.wait_for("Tasten: ESC")) << pane.screen();
  const int margin_row = row_of("Länge für linken Rand (0..20) :");
  ASSERT_GT(margin_row, 0) << pane.screen();
  EXPECT_NE(pane.row(margin_row).find("(0..20) : 1        "), std::string::npos) << pane.screen();
  EXPECT_EQ(row_of("Farbattribut"), 0) << pane.screen();
  // Now the keys act.
  pane.keys({"C-y", "3", "Enter"});
  answer("Farbattribut für Schrift", "Enter");
  answer("Hilfslinie", "Enter");
  answer("komprimiert", "N");
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
  EXPECT_EQ(dir.read("KALVISTO.CFG").at(160), 3);
}

// Every end in 80x25 leaves the banner's top row on row 1 and the shell
// right below the last row written.
TEST_F(InTmux, EveryEndLeavesTheScreenAsTheUserSawIt) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> answers;  // question, key
    std::string last;  // the last row written
    std::string end;
  };
  const Case cases[] = {
      {"conversion", {"brief.txt", "brief"},
       {{"linken Rand", "Enter"}, {"Farbattribut für Schrift", "Enter"}, {"Hilfslinie", "Enter"},
        {"komprimiert", "N"}},
       "Programm Kalvisto beendet!", "Ende 0"},
      {"user abort", {"brief.txt", "brief"}, {{"linken Rand", "Escape"}},
       "Dedavazar: Vom Benutzer abgebrochen.", "Ende 2"},
      {"error exit", {"fehlt.txt", "brief"}, {}, "Falscher Dateiname oder Datei konnte nicht geöffnet werden!",
       "Ende 1"},
      // The dialogue's window stays; "^C" follows below its shadow.
      {"Ctrl-C", {"brief.txt", "brief"}, {{"linken Rand", "C-c"}}, "^C", "Ende 255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxPane p;
    ASSERT_TRUE(p.start(dir.path, kalvisto(c.args)));
    for (const auto& [question, key] : c.answers) ASSERT_TRUE(p.answer(question, {key})) << p.screen();
    ASSERT_TRUE(p.wait_for(c.end)) << p.screen();
    EXPECT_EQ(p.row(1), kBannerTop) << p.screen();
    int last = 0;
    for (int r = 1; r <= 25; ++r)
      if (p.row(r) == c.last) last = r;
    ASSERT_GT(last, 0) << p.screen();
    EXPECT_EQ(p.row(last + 1), c.end) << p.screen();
  }
}

TEST_F(InTmux, MouseAtRestPointerMotionDoesNothing) {
  ASSERT_TRUE(pane.start(dir.path, kalvisto({})));
  ASSERT_TRUE(pane.wait_for("Quelldatei      :")) << pane.screen();
  // Button reports only, with SGR coordinates.
  EXPECT_EQ(pane.format("#{mouse_standard_flag}#{mouse_button_flag}#{mouse_all_flag}#{mouse_sgr_flag}"), "1001");
  pane.keys({"-l", "bri"});
  ASSERT_TRUE(pane.wait_for("Quelldatei      : bri")) << pane.screen();
  // The pointer wanders over the dialogue, in every direction.
  for (auto [col, row] : {std::pair{10, 5}, {60, 5}, {60, 20}, {10, 20}, {30, 12}, {31, 11}})
    pane.raw("\x1b[<35;" + std::to_string(col) + ";" + std::to_string(row) + "M");
  pane.keys({"-l", "ef.txt"});
  ASSERT_TRUE(pane.wait_for("Quelldatei      : brief.txt")) << pane.screen();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for("Zieldatei [.COM]:")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Fehler"), std::string::npos);
}

TEST_F(InTmux, WheelAndButtonsInTheColourPicker) {
  ASSERT_TRUE(pane.start(dir.path, kalvisto({"brief.txt", "brief"})));
  answer("linken Rand", "Enter");
  ASSERT_TRUE(pane.wait_for("Aktuelle Farbeinstellung hat den Wert: $0F")) << pane.screen();
  // Each notch once the last one shows: down the background, Shift with
  // the wheel and the horizontal wheel the text colour.
  const std::pair<int, const char*> notches[] = {
      {65, "$1F"}, {65, "$2F"}, {64, "$1F"}, {69, "$10"}, {66, "$1F"}, {68, "$1E"}, {67, "$1F"}};
  for (auto [code, value] : notches) {
    pane.wheel(code);
    ASSERT_TRUE(pane.wait_for(std::string("hat den Wert: ") + value)) << code << "\n" << pane.screen();
  }
  pane.click(40, 12);  // left button: Enter
  ASSERT_TRUE(pane.wait_for("Farbattribut für Schrift      : $1F")) << pane.screen();
  ASSERT_TRUE(pane.wait_for("Hilfslinie") && pane.program_waits_for_key()) << pane.screen();
  pane.click(40, 12, 2);  // right button: Escape, which takes the colour too
  answer("komprimiert", "N");
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
}

TEST_F(InTmux, APressWhoseReleaseNeverComesLocksNoPicker) {
  // The release may be lost (reports are dropped while the terminal is too
  // small): the held button must not keep every key from being read. Press
  // and key come in one write; the burst's last key, Right, is the one the
  // picker takes, and no held Enter runs on through the pickers.
  ASSERT_TRUE(pane.start(dir.path, kalvisto({"brief.txt", "brief"})));
  answer("linken Rand", "Enter");
  ASSERT_TRUE(pane.wait_for("Aktuelle Farbeinstellung hat den Wert: $0F")) << pane.screen();
  pane.raw("\x1b[<0;40;12M\x1b[C");
  ASSERT_TRUE(pane.wait_for("hat den Wert: $00")) << pane.screen();
  pane.keys({"Escape"});  // takes the colour, as Enter does
  ASSERT_TRUE(pane.wait_for("Farbattribut für Schrift      : $00")) << pane.screen();
  ASSERT_TRUE(pane.wait_for("hat den Wert: $70")) << pane.screen();
  pane.keys({"Left"});
  ASSERT_TRUE(pane.wait_for("hat den Wert: $7F")) << pane.screen();
  pane.keys({"Enter"});
  answer("komprimiert", "N");
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
}

TEST_F(InTmux, TheBrowserListsInNameOrderAndTakesWheelAndClick) {
  for (const char* name : {"kapitel.cfg", "F1.TXT", "brief.com", "BRIEF.TXT"}) dir.file(name);
  fs::remove(dir / "brief.txt");
  ASSERT_TRUE(pane.start(dir.path, kalvisto({})));
  ASSERT_TRUE(pane.wait_for("Quelldatei      :")) << pane.screen();
  pane.keys({"F1"});
  ASSERT_TRUE(pane.wait_for("Ver.wechseln")) << pane.screen();
  const char* order[] = {"BRIEF   .COM", "BRIEF   .TXT", "F1      .TXT", "KAPITEL .CFG"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pane.cols(8 + i, 32, 43), order[i]) << pane.screen();
  // Two notches down, one up, one down: the bar on the third, F1.TXT. The
  // cursor stands at the end of the bar, so it shows where the bar is.
  for (auto [code, bar_row] : {std::pair{65, 9}, {65, 10}, {64, 9}, {65, 10}}) {
    pane.wheel(code);
    ASSERT_TRUE(TmuxPane::wait_until([&] { return pane.format("#{cursor_y}") == std::to_string(bar_row - 1); }))
        << code << " " << pane.format("#{cursor_y}");
  }
  pane.click(40, 12);
  ASSERT_TRUE(pane.wait_for("\\F1.TXT")) << pane.screen();
  ASSERT_TRUE(pane.wait_for("Zieldatei [.COM]:")) << pane.screen();
}

// A stored path of 75 characters in the 51 columns of the file-name field:
// its end shows, with the cursor after it, and is edited there.
TEST_F(InTmux, ALongStoredPathIsEditedAtItsEnd) {
  const std::string folder = dir.path.string() + "/";
  const std::string sub(75 - folder.size() - std::string("/brief.txx").size(), 'u');
  dir.write(sub + "/brief.txt", "Eine Zeile\r\n");
  const std::string stored = folder + sub + "/brief.txx";
  ASSERT_EQ(stored.size(), 75u);
  dir.write("KALVISTO.CFG", settings_record(stored, "BRIEF", 1, 0x0F, 0x70));

  ASSERT_TRUE(pane.start(dir.path, kalvisto({})));
  const std::string tail = stored.substr(75 - 50);
  ASSERT_TRUE(pane.wait_for("Quelldatei      : " + tail)) << pane.screen();
  // The field's columns are 24 to 74 of the screen; nothing wrapped below.
  const int field_row = row_of("Quelldatei      :");
  EXPECT_EQ(pane.row(field_row), "  ║  Quelldatei      : " + tail + "   ║");
  EXPECT_EQ(pane.format("#{cursor_x},#{cursor_y}"), "73," + std::to_string(field_row - 1));
  EXPECT_EQ(pane.row(field_row + 1), "  ║                                                                         ║");
  pane.keys({"BSpace", "t"});
  ASSERT_TRUE(pane.wait_for(stored.substr(75 - 50, 49) + "t")) << pane.screen();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for("Zieldatei [.COM]:")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Fehler"), std::string::npos) << pane.screen();
}

// A path of 150 characters typed into the source field, a path into the
// target field: converted, the pager file named as DOS makes it, and the
// source, too long for its field, not stored.
TEST_F(InTmux, LongPathsTypedIntoBothFieldsAreConverted) {
  const std::string folder = dir.path.string() + "/Briefe an Hans/";
  const std::string sub(150 - folder.size() - std::string("/Brief.txt").size(), 'j');
  const std::string source = folder + sub + "/Brief.txt";
  ASSERT_EQ(source.size(), 150u);
  fs::create_directories(fs::path(folder) / sub);
  TempDir::write_file(source, "Lieber Hans,\r\n");
  fs::create_directory(dir / "Ausgabe");
  dir.write("KALVISTO.CFG", settings_record("C:\\ALT.TXT", "ALT", 1, 0x0F, 0x70));

  ASSERT_TRUE(pane.start(dir.path, kalvisto({})));
  ASSERT_TRUE(pane.wait_for("Quelldatei      : C:\\ALT.TXT")) << pane.screen();
  pane.keys({"C-y"});
  pane.keys({"-l", source});
  // The field shows the path's end, the cursor after it.
  ASSERT_TRUE(pane.wait_for("Quelldatei      : " + source.substr(100) + " ")) << pane.screen();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for("Zieldatei [.COM]: ALT")) << pane.screen();
  pane.keys({"C-y"});
  pane.keys({"-l", "Ausgabe/meinbrief2024"});
  ASSERT_TRUE(pane.wait_for("Zieldatei [.COM]: Ausgabe/meinbrief2024")) << pane.screen();
  pane.keys({"Enter"});
  answer("linken Rand", "Enter");
  answer("Farbattribut für Schrift", "Enter");
  answer("Hilfslinie", "Enter");
  answer("komprimiert", "N");
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
  std::string dos = "C:";
  for (char c : source) dos += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The report runs over full rows of the screen.
  std::string report = pane.screen();
  std::erase(report, '\n');
  EXPECT_NE(report.find("Habe erfolgreich " + dos + " zu AUSGABE/MEINBRIE.COM konvertiert."), std::string::npos)
      << pane.screen();
  EXPECT_NE(dir.read("Ausgabe/MEINBRIE.COM").find("Lieber Hans,"), std::string::npos);
  const std::string saved = dir.read("KALVISTO.CFG");
  ASSERT_EQ(saved.size(), 163u);
  EXPECT_EQ(saved.substr(0, 11), std::string("\x0a") + "C:\\ALT.TXT");
  EXPECT_EQ(saved.substr(80, 17), std::string("\x10") + "AUSGABE/MEINBRIE");
}

// Names that lead to no file: each with its error, nothing written.
TEST_F(InTmux, AnEmptyTargetAndASourceAlongPathAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> answers;  // question, key
    const char* error;
  };
  const Case cases[] = {
      {"Enter on the empty target field", {"brief.txt"}, {{"Zieldatei [.COM]:", "Enter"}},
       "Es trat ein Fehler bei der Bearbeitung der Ziel-Datei auf!"},
      {"ls is along PATH, not here", {"ls", "lsfile"}, {},
       "Es trat ein Fehler bei der Bearbeitung der Quell-Datei auf!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxPane p;
    ASSERT_TRUE(p.start(dir.path, kalvisto(c.args)));
    for (const auto& [question, key] : c.answers) ASSERT_TRUE(p.answer(question, {key})) << p.screen();
    ASSERT_TRUE(p.wait_for("Ende 1")) << p.screen();
    EXPECT_NE(p.screen().find(c.error), std::string::npos) << p.screen();
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"brief.txt"});
  }
}

TEST_F(InTmux, TerminalsWithoutColoursOrWithTheirOwnSequences) {
  struct Case {
    const char* term;
    const char* mouse;  // standard, button, all, SGR
    bool colours;
  };
  const Case cases[] = {{"linux", "1000", true}, {"xterm-mono", "1001", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    TmuxPane p;
    ASSERT_TRUE(p.start(dir.path, kalvisto({"brief.txt", "brief"}), 80, 25, c.term));
    ASSERT_TRUE(p.wait_for("linken Rand")) << p.screen();
    EXPECT_EQ(p.format("#{mouse_standard_flag}#{mouse_button_flag}#{mouse_all_flag}#{mouse_sgr_flag}"), c.mouse);
    std::string shown = p.screen_with_attributes();
    // The dialogue's red window and blue field come as colours, or not at all.
    EXPECT_EQ(shown.find("41m") != std::string::npos || shown.find(";41") != std::string::npos, c.colours)
        << shown;
    p.keys({"Escape"});
    ASSERT_TRUE(p.wait_for("Ende 2")) << p.screen();
    EXPECT_EQ(p.row(1), kBannerTop) << p.screen();
    EXPECT_EQ(p.row(9), "Ende 2") << p.screen();
  }
}

// stdout into a pipe that closes early, stdin the terminal: the keys are
// read raw, the run ends with its own code and gives the terminal back.
TEST_F(InTmux, ListingIntoAPipeThatClosesEarly) {
  ASSERT_TRUE(pane.start(dir.path, "{ kalvisto /LIST; echo \"code $?\" > code.txt; } | head -n 3"));
  ASSERT_TRUE(TmuxPane::wait_until([&] { return pane.terminal_raw(); })) << "never read the keys raw";
  pane.keys({"n"});
  ASSERT_TRUE(pane.wait_for("Listing of all supported viruses.")) << pane.screen();
  for (int i = 0; i < 9; ++i) pane.keys({"Space"});
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
  EXPECT_EQ(dir.read("code.txt"), "code 0\n");
  EXPECT_TRUE(pane.terminal_cooked());
}

// /LIST saved to a file from a terminal: all 177 entries, each once.
TEST_F(InTmux, ListingSavedToAFile) {
  ASSERT_TRUE(pane.start(dir.path, "kalvisto /LIST > viren.txt"));
  ASSERT_TRUE(pane.key_to_unseen("n"));
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(pane.key_to_unseen("Space")) << i;
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
  std::string list = dir.read("viren.txt");
  int rows = 0;
  std::size_t header = list.find("Virus [NAME]");
  std::size_t total = list.find("TOTAL: 177 viruses!");
  ASSERT_NE(header, std::string::npos) << list;
  ASSERT_NE(total, std::string::npos) << list;
  std::istringstream in(list.substr(header, total - header));
  for (std::string l; std::getline(in, l);)
    if (l.size() == 47 && l.find_first_not_of(' ', 40) != std::string::npos) ++rows;
  EXPECT_EQ(rows, 177) << list;
  EXPECT_EQ(list.find("Press any key"), std::string::npos) << list;
}

// Only stdout redirected: plain mode, but the keys come raw from the
// terminal, one keystroke each, and the terminal is given back.
TEST_F(InTmux, OnlyStdoutRedirectedStillReadsKeysRaw) {
  ASSERT_TRUE(pane.start(dir.path, "kalvisto brief.txt brief > log.txt"));
  ASSERT_TRUE(TmuxPane::wait_until([&] { return pane.terminal_raw(); })) << "never read the keys raw";
  for (const char* key : {"Enter", "Enter", "Enter", "N"}) ASSERT_TRUE(pane.key_to_unseen(key)) << key;
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
  EXPECT_NE(dir.read("log.txt").find("Habe erfolgreich"), std::string::npos) << dir.read("log.txt");
  EXPECT_TRUE(pane.terminal_cooked());
}

}  // namespace
}  // namespace kal::test
