// The step in a real terminal: the built program under tmux, keys sent as
// a user types them, the screen read back.
#include <gtest/gtest.h>

#include <fstream>

#include "compression/tool_run.h"
#include "support/tmux_pane.h"

namespace kal::test {
namespace {

// Each answer once its question shows and the program waits for it: a
// colour question takes only the last of several keys that wait, as keys
// typed ahead in a burst.
::testing::AssertionResult answer_the_dialogue(TmuxPane& t) {
  for (const char* question : {"nge für linken Rand", "Farbattribut für Schrift", "Farbattribut für Hilfslinie"})
    if (!t.answer(question, {"Enter"})) return ::testing::AssertionFailure() << t.screen();
  if (!t.answer("Soll Datei noch komprimiert werden", {"J"})) return ::testing::AssertionFailure() << t.screen();
  return ::testing::AssertionSuccess();
}

TEST(CompressionInTmux, JAtTheQuestionPacksTheTarget) {
  if (!TmuxPane::available()) GTEST_SKIP() << "no tmux";
  TempDir dir{false};
  fs::copy_file(out_dir() + "/kalvisto.doc", dir / "quelle.txt");
  TmuxPane t;
  ASSERT_TRUE(t.start(dir.path, "kalvisto quelle.txt handbuch.com", 80, 25, "xterm-256color", false));
  ASSERT_TRUE(answer_the_dialogue(t));
  ASSERT_TRUE(t.wait_for("Programm Kalvisto beendet!")) << t.screen();
  std::string screen = t.screen();
  std::uintmax_t size = fs::file_size(dir / "HANDBUCH.COM");
  std::string shown = std::to_string(size / 1000) + "." + std::to_string(size % 1000 + 1000).substr(1);
  EXPECT_NE(screen.find("HANDBUCH.COM ist nun " + shown + " bytes lang!"), std::string::npos) << screen;
  EXPECT_LT(size * 3, fs::file_size(dir / "quelle.txt") * 2);
  EXPECT_FALSE(fs::exists(dir / "HANDBUCH.OLD"));
  EXPECT_FALSE(fs::exists(dir / "HANDBUCH.EXE"));
}

TEST(CompressionInTmux, EachHeaderShowsWhileItsToolRuns) {
  if (!TmuxPane::available()) GTEST_SKIP() << "no tmux";
  TempDir dir{false};
  fs::copy_file(out_dir() + "/kalvisto.doc", dir / "quelle.txt");
  // Stand-ins in the current directory, where the program looks first:
  // each says that it runs, waits until the test lets it go on, and then
  // does the real work.
  fs::create_directories(dir / "sync");
  for (const char* name : {"comtoexe.exe", "lzexe.exe"}) {
    const std::string sync = (dir / "sync" / name).string();
    std::ofstream(dir / name) << "#!/bin/sh\n: > " << sync << ".runs\nwhile [ ! -e " << sync
                              << ".go ]; do sleep 0.05; done\nexec " << tool(name) << " \"$@\"\n";
    fs::permissions(dir / name, fs::perms::owner_all);
  }
  TmuxPane t;
  ASSERT_TRUE(t.start(dir.path, "kalvisto quelle.txt handbuch.com", 80, 25, "xterm-256color", false));
  ASSERT_TRUE(answer_the_dialogue(t));
  struct Stage {
    const char* tool;
    const char* header;
  } stages[] = {{"comtoexe.exe", "  Komprimiere Datei: HANDBUCH.COM nach "},
                {"lzexe.exe", "  Datei HANDBUCH.COM wird nun gepackt  nach "}};
  for (const Stage& st : stages) {
    const fs::path sync = dir / "sync" / st.tool;
    ASSERT_TRUE(TmuxPane::wait_until([&] { return fs::exists(sync.string() + ".runs"); })) << st.tool << " never ran";
    EXPECT_TRUE(t.wait_for(st.header)) << st.tool << " runs under\n" << t.screen();
    EXPECT_FALSE(fs::exists(sync.string() + ".go"));
    std::ofstream(sync.string() + ".go");
  }
  ASSERT_TRUE(t.wait_for("Programm Kalvisto beendet!")) << t.screen();
  EXPECT_NE(t.screen().find("HANDBUCH.COM ist nun"), std::string::npos) << t.screen();
  EXPECT_EQ(read_bytes(dir / "HANDBUCH.COM")[0], 'M') << "packed";
}

}  // namespace
}  // namespace kal::test
