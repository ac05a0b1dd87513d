// The step in a real terminal: the built program under tmux, keys sent as
// a user types them, the screen read back.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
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
  TempDir dir{false};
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

TEST(CompressionInTmux, EachHeaderShowsWhileItsToolRuns) {
  if (!fs::exists(Tmux::kTmux)) GTEST_SKIP() << "no tmux";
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
  Tmux t;
  ToolResult r = t.tmux({"new-session", "-d", "-s", "s", "-x", "80", "-y", "25", "-c", dir.path.string(), "--",
                         "/usr/bin/env", "PATH=" + out_dir() + ":/usr/bin:/bin", "TERM=xterm-256color",
                         out_dir() + "/kalvisto", "quelle.txt", "handbuch.com"});
  ASSERT_EQ(r.code, 0) << r.output;
  t.tmux({"set-option", "-t", "s", "remain-on-exit", "on"});
  auto wait_until = [&](auto&& done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  auto shows = [&](const std::string& text) { return [&, text] { return t.screen().find(text) != std::string::npos; }; };
  for (const char* question : {"nge für linken Rand", "Farbattribut für Schrift", "Farbattribut für Hilfslinie"}) {
    ASSERT_TRUE(wait_until(shows(question))) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.tmux({"send-keys", "-t", "s", "Enter"});
  }
  ASSERT_TRUE(wait_until(shows("Soll Datei noch komprimiert werden"))) << t.screen();
  t.tmux({"send-keys", "-t", "s", "J"});
  struct Stage {
    const char* tool;
    const char* header;
  } stages[] = {{"comtoexe.exe", "  Komprimiere Datei: HANDBUCH.COM nach "},
                {"lzexe.exe", "  Datei HANDBUCH.COM wird nun gepackt  nach "}};
  for (const Stage& st : stages) {
    const fs::path sync = dir / "sync" / st.tool;
    ASSERT_TRUE(wait_until([&] { return fs::exists(sync.string() + ".runs"); })) << st.tool << " never ran";
    EXPECT_TRUE(wait_until(shows(st.header))) << st.tool << " runs under\n" << t.screen();
    EXPECT_FALSE(fs::exists(sync.string() + ".go"));
    std::ofstream(sync.string() + ".go");
  }
  ASSERT_TRUE(wait_until(shows("Programm Kalvisto beendet!"))) << t.screen();
  EXPECT_NE(t.screen().find("HANDBUCH.COM ist nun"), std::string::npos) << t.screen();
  EXPECT_EQ(read_bytes(dir / "HANDBUCH.COM")[0], 'M') << "packed";
}

}  // namespace
}  // namespace kal::test
