#include "selftest/virus_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "selftest/self_test.h"
#include "selftest/virus_table.h"
#include "selftest_fixture.h"

namespace kal::test {
namespace {

const std::string kPrompt = "Press any key to continue...";

// Stands in for the print spooler. The printer test puts a link named "lp"
// to this very test program on PATH; started under that name, with
// KAL_FAKE_LP_OUT set, it copies what it is fed into that file and ends
// before any test runs.
const bool kActsAsSpooler = [] {
  const char* out = std::getenv("KAL_FAKE_LP_OUT");
  if (!out) return false;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  if (fs::path(argv0).filename() != "lp") return false;
  std::FILE* o = std::fopen(out, "wb");
  char buf[4096];
  std::size_t n;
  while (o && (n = std::fread(buf, 1, sizeof buf, stdin)) > 0) std::fwrite(buf, 1, n, o);
  if (o) std::fclose(o);
  std::_Exit(0);
}();

// What the screen showed each time the program was about to wait.
struct Frame {
  std::vector<std::string> rows;  // 1 to 25, trailing blanks dropped
  int cursor_x, cursor_y;
};
class FrameRecorder : public Display {
 public:
  void flush(const Console& con) override {
    Frame f{{}, con.where_x(), con.where_y()};
    for (int y = 0; y < Console::kRows; ++y) {
      std::string row;
      for (int x = 0; x < Console::kCols; ++x) row += static_cast<char>(con.cell(x, y).ch);
      f.rows.push_back(trimmed(row));
    }
    frames.push_back(f);
  }
  // Frames of the listing's pauses: the prompt on the last row, the cursor
  // right after it.
  std::vector<Frame> pauses() const {
    std::vector<Frame> p;
    for (const Frame& f : frames)
      if (f.rows[24] == kPrompt && f.cursor_y == 25 && f.cursor_x == 29) p.push_back(f);
    return p;
  }
  std::vector<Frame> frames;
};

// A row as the listing must print it, made independently of the code:
// the name padded to 40, the size with "." every three digits in 7 places.
std::string expected_row(int entry) {
  std::string name = kVirusNames[entry - 1].str();
  std::string digits = std::to_string(kVirusSizes[entry - 1]);
  if (digits.size() > 3) digits.insert(digits.size() - 3, ".");
  return name + std::string(40 - name.size(), ' ') + std::string(7 - digits.size(), ' ') + digits;
}

class VirusListing : public TempDirTest {
 public:
  FakePc& machine(std::vector<std::string> args = {"/usr/bin/kalvisto"}) {
    FakePc& f = fake(std::move(args));
    f.machine.con.attach(&recorder, &f.speaker, f.dos.io_cell());
    return f;
  }
  bool listed_on_screen() const {
    for (const Frame& f : recorder.frames)
      for (const auto& row : f.rows)
        if (row == "TOTAL: 177 viruses!") return true;
    return false;
  }
  FrameRecorder recorder;
};

TEST(ListingRow, NamePaddedSizeAligned) {
  EXPECT_EQ(virus_listing_row(1).str(), "XA1 Christmas                             1.539");
  EXPECT_EQ(virus_listing_row(3).str(), "101                                         101");
  for (int i = 1; i <= kVirusCount; ++i) {
    EXPECT_EQ(virus_listing_row(i).size(), 47u);
    EXPECT_EQ(virus_listing_row(i).str(), expected_row(i)) << i;
  }
}

TEST_F(VirusListing, ScreenPagesOfTwentyRows) {
  FakePc& f = machine();
  f.keys.type("n");
  f.keys.type("abcdefgh");  // one key for each pause
  virus_listing();
  f.machine.con.flush();
  EXPECT_EQ(f.keys.left(), 0u);
  EXPECT_EQ(f.keys.reads_after_end, 0);

  const std::vector<Frame> pauses = recorder.pauses();
  ASSERT_EQ(pauses.size(), 8u);
  for (int k = 1; k <= 8; ++k) {
    const Frame& p = pauses[k - 1];
    for (int j = 0; j < 20; ++j) EXPECT_EQ(p.rows[23 - j], expected_row(20 * k - j)) << "pause " << k;
  }
  // The first page still shows the header above the rows.
  EXPECT_EQ(pauses[0].rows[0], "");
  EXPECT_EQ(pauses[0].rows[1], "Virus [NAME]" + std::string(18, ' ') + "Increase in programs size:");
  EXPECT_EQ(pauses[0].rows[2], std::string(56, '-'));
  EXPECT_EQ(pauses[0].rows[3], "");

  // The end: the last 17 rows without a pause, the rule and the total.
  const Frame& end = recorder.frames.back();
  for (int j = 0; j < 21; ++j) EXPECT_EQ(end.rows[20 - j], expected_row(177 - j));
  EXPECT_EQ(end.rows[21], std::string(56, '-'));
  EXPECT_EQ(end.rows[22], "TOTAL: 177 viruses!");
  EXPECT_EQ(end.rows[23], "");
  EXPECT_EQ(end.rows[24], "");
  EXPECT_EQ(end.cursor_x, 1);
  EXPECT_EQ(end.cursor_y, 25);
}

TEST_F(VirusListing, QuestionOnTheScreen) {
  FakePc& f = machine();
  f.keys.type("N");
  virus_listing();
  ASSERT_FALSE(recorder.frames.empty());
  const Frame& asked = recorder.frames.front();
  EXPECT_EQ(asked.rows[0], "");
  EXPECT_EQ(asked.rows[1], "Listing of all supported viruses.");
  EXPECT_EQ(asked.rows[2], "Listing to printer (y/N)");
  EXPECT_EQ(asked.cursor_x, 26);  // after the blank that ends the question
  EXPECT_EQ(asked.cursor_y, 3);
}

TEST_F(VirusListing, OnlyYOrNAnswers) {
  const struct {
    const char* what;
    std::function<void(ScriptedKeyboard&)> keys;
    bool screen;
  } cases[] = {
      {"n", [](ScriptedKeyboard& k) { k.type("n"); }, true},
      {"N", [](ScriptedKeyboard& k) { k.type("N"); }, true},
      {"y", [](ScriptedKeyboard& k) { k.type("y"); }, false},
      {"Y", [](ScriptedKeyboard& k) { k.type("Y"); }, false},
      {"Enter, Escape, blank, then n", [](ScriptedKeyboard& k) { k.type("\r\x1b jq1n"); }, true},
      {"Enter, then y", [](ScriptedKeyboard& k) { k.type("\ry"); }, false},
      // The scan code of an extended key is judged like a character:
      // Shift+F6 is 89, "Y"; F1 is 59 and does nothing.
      {"Shift+F6", [](ScriptedKeyboard& k) { k.ext(89); }, false},
      {"F1, then n", [](ScriptedKeyboard& k) { k.ext(59); k.type("n"); }, true},
      // Input that has ended answers "N".
      {"nothing", [](ScriptedKeyboard&) {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.reset();
    recorder.frames.clear();
    FakePc& f = machine();
    c.keys(f.keys);
    virus_listing();
    f.machine.con.flush();
    EXPECT_EQ(listed_on_screen(), c.screen);
    EXPECT_EQ(recorder.pauses().size(), c.screen ? 8u : 0u);
  }
}

TEST_F(VirusListing, ExtendedKeyAtAPauseAnswersTheNextOneToo) {
  FakePc& f = machine({"/usr/bin/kalvisto", "/list"});
  f.keys.type("n");
  f.keys.ext(59);        // pauses 1 and 2
  f.keys.type("abcdef"); // pauses 3 to 8
  f.keys.type("z");      // the listing path's own key wait
  EXPECT_EQ(f.run([] { self_test("kalvisto"); }), 0);
  EXPECT_EQ(recorder.pauses().size(), 8u);
  EXPECT_EQ(f.keys.left(), 0u);
  EXPECT_EQ(f.keys.reads_after_end, 0);
}

TEST_F(VirusListing, ThroughTheListSwitch) {
  FakePc& f = machine({"/usr/bin/kalvisto", "/list"});
  f.machine.con.set_attr(0x1E);
  f.machine.con.writeln("Teste auf Virenbefall!");
  const Console::Screen before = f.machine.con.cells();
  f.keys.type("nabcdefghz");
  EXPECT_EQ(f.run([] { self_test("kalvisto"); }), 0);
  EXPECT_EQ(f.keys.left(), 0u);
  EXPECT_EQ(recorder.pauses().size(), 8u);
  // The listing started on a cleared screen with the switch's own line.
  ASSERT_FALSE(recorder.frames.empty());
  EXPECT_EQ(recorder.frames.front().rows[0], "/List-Funktion!");
  // After the listing, the prompt of the key wait stands below the total.
  bool prompted = false;
  for (const Frame& fr : recorder.frames)
    prompted |= fr.rows[23] == kPrompt && fr.rows[21] == "TOTAL: 177 viruses!";
  EXPECT_TRUE(prompted);
  // The screen is back as it was before the switch was handled.
  EXPECT_TRUE(f.machine.con.cells() == before);
  EXPECT_EQ(f.machine.con.where_y(), 2);
}

std::vector<std::string> dos_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0, at;
  while ((at = text.find("\r\n", from)) != std::string::npos) {
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

TEST_F(VirusListing, PrintedRows) {
  fs::create_directory(dir_ / "bin");
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), dir_ / "bin" / "lp");
  const fs::path printed = dir_ / "printed.txt";
  ScopedEnv path("PATH", (dir_ / "bin").string() + ":" + path_env());
  setenv("KAL_FAKE_LP_OUT", printed.c_str(), 1);

  FakePc& f = machine();
  f.keys.type("y");
  virus_listing();
  f.machine.con.flush();
  unsetenv("KAL_FAKE_LP_OUT");

  EXPECT_EQ(f.dos.peek_io_result(), 0);
  EXPECT_EQ(f.keys.reads_after_end, 0);  // no pause waited
  EXPECT_TRUE(recorder.pauses().empty());
  EXPECT_FALSE(listed_on_screen());
  std::vector<std::string> lines = dos_lines(read_bytes(printed));
  ASSERT_EQ(lines.size(), 4u + 177u + 3u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Virus [NAME]" + std::string(18, ' ') + "Increrase in programs size:");
  EXPECT_EQ(lines[2], std::string(57, '-'));
  EXPECT_EQ(lines[3], "");
  for (int i = 1; i <= kVirusCount; ++i) EXPECT_EQ(lines[3 + i], expected_row(i)) << i;
  EXPECT_EQ(lines[181], std::string(57, '-'));
  EXPECT_EQ(lines[182], "TOTAL: 177 viruses!");
  EXPECT_EQ(lines[183], "");
  // The screen shows the question and nothing after it.
  const Frame& end = recorder.frames.back();
  EXPECT_EQ(end.rows[2], "Listing to printer (y/N)");
  for (int y = 3; y < 25; ++y) EXPECT_EQ(end.rows[y], "") << y;
}

TEST_F(VirusListing, PrinterSwitchedOff) {
  // No spooler answers for "LPT1": the first failed printer write silences
  // every text write that follows, the screen's included.
  fs::create_directory(dir_ / "empty");
  ScopedEnv path("PATH", (dir_ / "empty").string());
  FakePc& f = machine();
  f.keys.type("y");
  virus_listing();
  f.machine.con.flush();
  EXPECT_NE(f.dos.peek_io_result(), 0);
  const Frame& end = recorder.frames.back();
  EXPECT_EQ(end.rows[2], "Listing to printer (y/N)");
  for (int y = 3; y < 25; ++y) EXPECT_EQ(end.rows[y], "") << y;
  EXPECT_EQ(end.cursor_y, 4);
  EXPECT_TRUE(recorder.pauses().empty());

  // Through the switch: no visible prompt, one key restores the screen and
  // the program ends with 0.
  fake_.reset();
  recorder.frames.clear();
  FakePc& g = machine({"/usr/bin/kalvisto", "/LIST"});
  g.machine.con.writeln("Teste auf Virenbefall!");
  g.keys.type("Yk");
  EXPECT_EQ(g.run([] { self_test("kalvisto"); }), 0);
  EXPECT_EQ(g.keys.left(), 0u);
  EXPECT_EQ(g.keys.reads_after_end, 0);
  EXPECT_EQ(trimmed(g.row(1)), "Teste auf Virenbefall!");
  for (const Frame& fr : recorder.frames)
    for (const auto& row : fr.rows) EXPECT_NE(row, kPrompt);
}

}  // namespace
}  // namespace kal::test
