// The program as a user installs it: cmake --install into a prefix of its
// own, then "kalvisto" typed in another folder, found through PATH as the
// link in bin/. The program finds its companion files in its own folder
// behind the link, its self-test passes for the stripped binary, and it
// converts and compresses a text there.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "e2e/run_binary.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;
const fs::path kBuild = kOut.parent_path();

// Every path the install puts under its prefix, and nothing else.
const std::set<std::string> kInstalledTree = {
    "bin",
    "bin/kalvisto",
    "lib",
    "lib/kalvisto",
    "lib/kalvisto/KALVISTO.XXX",
    "lib/kalvisto/comtoexe.exe",
    "lib/kalvisto/kalvisto",
    "lib/kalvisto/kalvisto.doc",
    "lib/kalvisto/kalvisto.ovl",
    "lib/kalvisto/lzexe.exe",
    "lib/kalvisto/mkchecksum",
    "share",
    "share/bash-completion",
    "share/bash-completion/completions",
    "share/bash-completion/completions/kalvisto",
    "share/man",
    "share/man/man1",
    "share/man/man1/kalvisto.1.gz",
};

std::set<std::string> tree_under(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(root))
    paths.insert(e.path().lexically_relative(root).string());  // links not followed
  return paths;
}

// cmake --install leaves its list of installed files in the build folder;
// a list from a real install that stands there is put back afterwards.
int install_into(const fs::path& prefix, const fs::path& scratch) {
  const fs::path manifest = kBuild / "install_manifest.txt";
  const bool had = fs::exists(manifest);
  const std::string old = had ? TempDir::read_file(manifest) : "";
  RunResult r = run_binary(KALVISTO_CMAKE, {"--install", kBuild.string(), "--prefix", prefix.string()}, {},
                           scratch, "/usr/bin:/bin");
  if (had)
    TempDir::write_file(manifest, old);
  else
    fs::remove(manifest);
  if (r.code != 0) ADD_FAILURE() << r.screen;
  return r.code;
}

// A program file that still carries its debug information or its symbol
// table names those sections in its section name table.
bool stripped(const fs::path& program) {
  const std::string bytes = TempDir::read_file(program);
  return bytes.find(".debug_info") == std::string::npos && bytes.find(".symtab") == std::string::npos;
}

TEST(Install, TypedThroughPathFromAnotherFolder) {
  TempDir prefix(false), work(false), elsewhere(false);
  ASSERT_EQ(install_into(prefix.path, work.path), 0);
  const fs::path lib = prefix / "lib/kalvisto";

  ASSERT_TRUE(fs::is_symlink(prefix / "bin/kalvisto"));
  EXPECT_EQ(fs::read_symlink(prefix / "bin/kalvisto"), "../lib/kalvisto/kalvisto");
  for (const char* program : {"kalvisto", "comtoexe.exe", "lzexe.exe", "mkchecksum"}) {
    EXPECT_TRUE(stripped(lib / program)) << program;
    EXPECT_NE(fs::status(lib / program).permissions() & fs::perms::others_exec, fs::perms::none) << program;
  }

  // Another folder along PATH, behind bin/, holds a stub of its own: the
  // program's own folder comes first, so the installed stub is used.
  elsewhere.write("kalvisto.ovl", std::string(100, '\xff'));
  const std::string path = (prefix / "bin").string() + ":" + elsewhere.path.string() + ":/usr/bin:/bin";
  auto typed = [&](std::vector<std::string> args, std::vector<std::string> keys = {}) {
    args.insert(args.begin(), "kalvisto");
    return run_binary("/usr/bin/env", args, keys, work.path, path);
  };

  work.write("brief.txt", "Hallo\r\nWelt\r\n");
  RunResult plain = typed({"brief.txt", "brief"}, {"\r", "\r", "\r", "N"});
  EXPECT_EQ(plain.code, 0) << plain.screen;
  EXPECT_NE(plain.screen.find("Habe erfolgreich"), std::string::npos) << plain.screen;
  const std::string stub = inverted(TempDir::read_file(lib / "kalvisto.ovl"));
  EXPECT_EQ(work.read("BRIEF.COM").substr(0, 8), stub.substr(0, 8));
  EXPECT_TRUE(fs::exists(work / "KALVISTO.CFG"));

  // As a command for scripts, with the stripped program's self-test.
  RunResult command = typed({"-o", "befehl.com", "brief.txt"});
  EXPECT_EQ(command.code, 0) << command.screen;
  EXPECT_EQ(command.screen.rfind("brief.txt -> BEFEHL.COM: 2 Zeilen, ", 0), 0u) << command.screen;
  EXPECT_EQ(work.read("BEFEHL.COM"), work.read("BRIEF.COM"));

  // The compressors are found beside the program as well.
  fs::copy_file(lib / "kalvisto.doc", work / "quelle.txt");
  RunResult packed = typed({"quelle.txt", "handbuch"}, {"\r", "\r", "\r", "J"});
  EXPECT_EQ(packed.code, 0) << packed.screen;
  EXPECT_EQ(work.read("HANDBUCH.COM").substr(0, 2), "MZ") << packed.screen;

  RunResult help = typed({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.screen.rfind("Aufruf: kalvisto [OPTIONEN] [QUELLE [ZIEL]]\n", 0), 0u) << help.screen;
  RunResult version = typed({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.screen, "kalvisto " KALVISTO_VERSION "\n");

  // The runs wrote nothing into the installed folders.
  EXPECT_EQ(tree_under(prefix.path), kInstalledTree);
}

// The banner shows only once the self-test has passed.
const std::string kBanner = "Textdateien als selbstanzeigende Programme";

// "--help" and "--version" answer wherever they stand, "/?" as the sole
// parameter; a file of such a name converts as ./--help, or after "--".
TEST(HelpSwitches, AnsweredBeforeAnythingRuns) {
  TempDir work(false);
  work.write("--help", "Hilfe\r\n");
  const std::string usage_start = "Aufruf: kalvisto";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string output_starts;  // empty: the program ran instead
  } cases[] = {
      {{"--help"}, 0, usage_start},
      {{"/?"}, 0, usage_start},
      {{"--version"}, 0, "kalvisto " KALVISTO_VERSION "\n"},
      {{"--help", "hilfe.com"}, 0, usage_start},
      {{"x.txt", "--version"}, 0, "kalvisto " KALVISTO_VERSION "\n"},
      {{"./--help", "hilfe.com"}, 0, ""},
      {{"--", "--help", "hilfe2.com"}, 0, ""},
      {{"/?", "v.com"}, 1, ""},  // no such source file
  };
  for (const Case& c : cases) {
    RunResult r = run_binary(kOut / "kalvisto", c.args, {"\r"}, work.path, kOut.string() + ":/usr/bin:/bin");
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    EXPECT_EQ(r.code, c.code) << shown << "\n" << r.screen;
    if (c.output_starts.empty()) {
      EXPECT_NE(r.screen.find(kBanner), std::string::npos) << shown << "\n" << r.screen;
    } else {
      EXPECT_EQ(r.screen.rfind(c.output_starts, 0), 0u) << shown << "\n" << r.screen;
    }
  }
  EXPECT_TRUE(fs::exists(work / "HILFE.COM"));
  EXPECT_TRUE(fs::exists(work / "HILFE2.COM"));

  // The usage names every exit code the program ends with.
  RunResult help = run_binary(kOut / "kalvisto", {"--help"}, {}, work.path, "/usr/bin:/bin");
  for (const char* line : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  1 bis 4 ", "\n  255 "})
    EXPECT_NE(help.screen.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace kal::test
