// The built program in plain mode as scripts use it: the listing behind
// /LIST saved whole, a reader that goes away early, and the README's
// example run twice in the same folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "selftest/virus_listing.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;
const std::string kPath = kOut.string() + ":/usr/bin:/bin";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(PlainMode, ListingGoesToStdoutWholeAndOnce) {
  TempDir dir(false);
  // "n": the screen; the end of the input answers every pause.
  RunResult r = run_binary(kOut / "kalvisto", {"/LIST"}, {"n"}, dir.path, kPath);
  EXPECT_EQ(r.code, 0) << r.screen;
  std::vector<std::string> lines = lines_of(r.screen);
  std::vector<std::string> want = {"/List-Funktion!", "", "Listing of all supported viruses.",
                                   "Listing to printer (y/N)", "",
                                   "Virus [NAME]                  Increase in programs size:",
                                   std::string(56, '-'), ""};
  for (int i = 1; i <= 177; ++i) {
    std::string row = virus_listing_row(i).str();
    row.erase(row.find_last_not_of(' ') + 1);
    want.push_back(row);
  }
  for (const char* tail : {"--------------------------------------------------------", "TOTAL: 177 viruses!", "",
                           "Teste auf Virenbefall!"})
    want.push_back(tail);
  EXPECT_EQ(lines, want) << r.screen;
}

// A reader that stops early: the writes fail, the run goes on to its end
// and keeps its own exit code.
TEST(PlainMode, AReaderThatGoesAwayChangesNoExitCode) {
  TempDir dir(false);
  ProcessRun run;
  run.program = "/bin/sh";
  run.args = {"-c", "{ \"$0\" /LIST; echo \"code $?\" >&2; } < /dev/null | head -n 2 > /dev/null",
              (kOut / "kalvisto").string()};
  run.cwd = dir.path;
  run.env = {"PATH=" + kPath, "TERM=dumb"};
  run.errors_too = true;
  ProcessResult r = run_process(run);
  EXPECT_EQ(r.output, "code 0\n");
}

// README's example: J for the question whether to overwrite (asked only
// once the target is there), J for the compression. Both runs end well.
TEST(PlainMode, ReadmeExampleWorksTwice) {
  TempDir dir(false);
  dir.write("brief.txt", "Lieber Hans,\r\nes geht mir gut.\r\n");
  for (int run = 1; run <= 2; ++run) {
    RunResult r = run_binary(kOut / "kalvisto", {"brief.txt", "brief.com"}, {"\r\r\rJJ"}, dir.path, kPath);
    EXPECT_EQ(r.code, 0) << "run " << run << "\n" << r.screen;
    EXPECT_NE(r.screen.find("zu BRIEF.COM konvertiert."), std::string::npos) << r.screen;
    EXPECT_TRUE(dir.exists("BRIEF.COM")) << run;
  }
}

}  // namespace
}  // namespace kal::test
