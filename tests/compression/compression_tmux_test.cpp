// The step in a real terminal: the built program under tmux, keys sent as
// a user types them, the screen read back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "compression/tool_run.h"

namespace kal::test {
namespace {

class Tmux {
 public:
  Tmux() : socket_("kc" + std::to_string(::getpid())) {}
  ~Tmux() { tmux({"kill-server"}); }
  ToolResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket_});
    return run_tool(kTmux, args);
  }
  std::string screen() { return tmux({"capture-pane", "-p", "-t", "s"}).output; }
  static constexpr const char* kTmux = "/usr/bin/tmux";

 private:
  std::string socket_;
};

TEST(CompressionInTmux, JAtTheQuestionPacksTheTarget) {
  if (!fs::exists(Tmux::kTmux)) GTEST_SKIP() << "no tmux";
  TempDir dir;
  fs::copy_file(out_dir() + "/kalvisto.doc", dir / "quelle.txt");
  Tmux t;
  // Several words: tmux starts the program directly, without a shell.
  ToolResult r = t.tmux({"new-session", "-d", "-s", "s", "-x", "80", "-y", "25", "-c", dir.path.string(), "--",
                         "/usr/bin/env", "PATH=" + out_dir() + ":/usr/bin:/bin", "TERM=xterm-256color",
                         out_dir() + "/kalvisto", "quelle.txt", "handbuch.com"});
  ASSERT_EQ(r.code, 0) << r.output;
  t.tmux({"set-option", "-t", "s", "remain-on-exit", "on"});
  auto wait_for = [&](const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (t.screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  // Each answer once its question shows: a colour question takes only the
  // last of several keys that wait, as keys typed ahead in a burst.
  for (const char* question : {"nge für linken Rand", "Farbattribut für Schrift", "Farbattribut für Hilfslinie"}) {
    ASSERT_TRUE(wait_for(question)) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.tmux({"send-keys", "-t", "s", "Enter"});
  }
  ASSERT_TRUE(wait_for("Soll Datei noch komprimiert werden")) << t.screen();
  t.tmux({"send-keys", "-t", "s", "J"});
  ASSERT_TRUE(wait_for("Programm Kalvisto beendet!")) << t.screen();
  std::string screen = t.screen();
  std::uintmax_t size = fs::file_size(dir / "HANDBUCH.COM");
  std::string shown = std::to_string(size / 1000) + "." + std::to_string(size % 1000 + 1000).substr(1);
  EXPECT_NE(screen.find("HANDBUCH.COM ist nun " + shown + " bytes lang!"), std::string::npos) << screen;
  EXPECT_LT(size * 3, fs::file_size(dir / "quelle.txt") * 2);
  EXPECT_FALSE(fs::exists(dir / "HANDBUCH.OLD"));
  EXPECT_FALSE(fs::exists(dir / "HANDBUCH.EXE"));
}

}  // namespace
}  // namespace kal::test
