// The built program against its own checksum file: a fresh build starts
// without a report, and copies changed the ways a virus would change them
// are caught. Runs the binary in plain mode, input from /dev/null.
#include <unistd.h>

#include <gtest/gtest.h>

#include "selftest_fixture.h"
#include "support/process.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;

struct Outcome {
  int code = -1;
  std::string screen;  // the last screen, as plain mode leaves it on stdout
};

// The companion files first, then the PATH of the tests.
std::string path_to_companions() {
  const char* path = std::getenv("PATH");
  return kOut.string() + ":" + (path ? path : "/usr/bin:/bin");
}

// Starts the program directly (no shell) in dir, with the given PATH and
// any further variables, and waits at most a minute for it.
Outcome run_program(const fs::path& program, const fs::path& dir, std::vector<std::string> args = {},
                    const std::string& path = path_to_companions(), std::vector<std::string> extra_env = {}) {
  ProcessRun run;
  run.program = program;
  run.args = std::move(args);
  run.cwd = dir;
  run.env = test_environment("PATH", path);
  run.env.insert(run.env.end(), extra_env.begin(), extra_env.end());
  run.seconds = 60;
  ProcessResult r = run_process(run);
  EXPECT_FALSE(r.killed) << "the program did not end";
  return {r.code, r.output};
}

class BuiltProgram : public TempDirTest {
 public:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!fs::exists(kOut / "kalvisto") || !fs::exists(kOut / "KALVISTO.XXX"))
      GTEST_SKIP() << "the program is not built yet";
  }
  // A copy of the program with its checksum file, the copy's date kept.
  fs::path copy() {
    fs::path p = dir_ / "kalvisto";
    fs::copy_file(kOut / "kalvisto", p, fs::copy_options::overwrite_existing);
    fs::copy_file(kOut / "KALVISTO.XXX", dir_ / "KALVISTO.XXX", fs::copy_options::overwrite_existing);
    fs::last_write_time(p, fs::last_write_time(kOut / "kalvisto"));
    return p;
  }
  void keep_date(const fs::path& p) { fs::last_write_time(p, fs::last_write_time(kOut / "kalvisto")); }
};

bool reported(const Outcome& o) { return o.screen.find("Checksumme verändert worden.") != std::string::npos; }

TEST_F(BuiltProgram, FreshBuildStartsWithoutReport) {
  Outcome o = run_program(kOut / "kalvisto", dir_);
  EXPECT_NE(o.code, 1) << o.screen;
  EXPECT_FALSE(reported(o)) << o.screen;
  // The copy with its own checksum file passes as well.
  Outcome c = run_program(copy(), dir_);
  EXPECT_NE(c.code, 1) << c.screen;
  EXPECT_FALSE(reported(c)) << c.screen;
  // And so does the build in another time zone than the one it was made in.
  for (const char* zone : {"TZ=Europe/Berlin", "TZ=America/New_York"}) {
    Outcome z = run_program(kOut / "kalvisto", dir_, {}, path_to_companions(), {zone});
    EXPECT_NE(z.code, 1) << zone << "\n" << z.screen;
    EXPECT_FALSE(reported(z)) << zone << "\n" << z.screen;
  }
}

TEST_F(BuiltProgram, OneByteChanged) {
  fs::path p = copy();
  std::string bytes = read_bytes(p);
  // A byte of the compiler's note, which the loader never looks at.
  std::size_t at = bytes.find("GCC: (");
  if (at == std::string::npos) at = bytes.size() - 1;
  bytes[at] = static_cast<char>(bytes[at] + 1);
  write_bytes(p, bytes);
  fs::permissions(p, fs::perms::owner_all);
  keep_date(p);
  Outcome o = run_program(p, dir_);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.screen.find("#######   Checksummenfehler in Datei KALVISTO.XXX !   #######"), std::string::npos)
      << o.screen;
}

TEST_F(BuiltProgram, NewDate) {
  fs::path p = copy();
  fs::last_write_time(p, fs::last_write_time(p) + std::chrono::hours(24));
  Outcome o = run_program(p, dir_);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.screen.find("#######   Datum der Datei KALVISTO.EXE hat sich verändert!   ######"),
            std::string::npos)
      << o.screen;
}

TEST_F(BuiltProgram, GrownBy512Bytes) {
  fs::path p = copy();
  write_bytes(p, read_bytes(p) + std::string(512, '\x90'));
  fs::permissions(p, fs::perms::owner_all);
  keep_date(p);
  Outcome o = run_program(p, dir_);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.screen.find("#######   Länge der Datei KALVISTO.EXE hat sich geändert   #######"),
            std::string::npos)
      << o.screen;
  EXPECT_NE(o.screen.find("Programm ist um 512 Bytes größer geworden!"), std::string::npos);
  EXPECT_NE(o.screen.find("durch einen Polish-2-Virus!"), std::string::npos);
}

TEST_F(BuiltProgram, ListSwitchEndsWithZero) {
  // Input has ended: the question takes "N", the pauses and the key wait
  // take Escape. The listing's screens went out as they filled; the last
  // screen is the one before the listing, which comes back.
  Outcome o = run_program(kOut / "kalvisto", dir_, {"/List"});
  EXPECT_EQ(o.code, 0) << o.screen;
  EXPECT_NE(o.screen.find("TOTAL: 177 viruses!"), std::string::npos) << o.screen;
  EXPECT_TRUE(o.screen.ends_with("TOTAL: 177 viruses!\n\nTeste auf Virenbefall!\n")) << o.screen;
}

// The installed program is the stripped one, with the checksum file made
// for it; the install keeps the dates, so it starts without a report.
TEST_F(BuiltProgram, InstalledProgramStartsWithoutReport) {
  fs::path cmake;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (cmake.empty() && !rest.empty()) {
      std::size_t colon = rest.find(':');
      fs::path candidate = fs::path(rest.substr(0, colon)) / "cmake";
      if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0) cmake = candidate;
      rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    }
  }
  if (cmake.empty()) GTEST_SKIP() << "no cmake on PATH";
  const fs::path build = kOut.parent_path();
  if (access(build.c_str(), W_OK) != 0) GTEST_SKIP() << "the build folder is not ours to install from";

  // The install leaves its manifest in the build folder; the one of a real
  // install that may stand there is put back, so an uninstall still finds it.
  const fs::path manifest = build / "install_manifest.txt";
  const bool had_manifest = fs::exists(manifest);
  const std::string old_manifest = had_manifest ? read_bytes(manifest) : "";
  const fs::path root = dir_ / "root";
  Outcome installed = run_program(cmake, dir_, {"--install", build.string(), "--prefix", "/opt/kal"},
                                  path_to_companions(), {"DESTDIR=" + root.string()});
  if (had_manifest)
    write_bytes(manifest, old_manifest);
  else
    fs::remove(manifest);
  ASSERT_EQ(installed.code, 0) << installed.screen;
  const fs::path folder = root / "opt" / "kal" / "lib" / "kalvisto";
  ASSERT_TRUE(fs::exists(folder / "kalvisto"));
  ASSERT_TRUE(fs::exists(folder / "KALVISTO.XXX"));

  // From an empty folder, with nothing but the installed folder on PATH.
  fs::create_directory(dir_ / "work");
  Outcome o = run_program(folder / "kalvisto", dir_ / "work", {}, folder.string());
  EXPECT_NE(o.code, 1) << o.screen;
  EXPECT_FALSE(reported(o)) << o.screen;
}

}  // namespace
}  // namespace kal::test
