// The built program as users met its faults: signals in the middle of a
// long target, a source that is no file, runs at once in one folder and on
// one target, a target named like the program's own files, a small disk.
// Whatever happens, a file the user had stays byte for byte or is replaced
// whole, and nothing of a new file is left lying about.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_binary.h"
#include "support/plain_run.h"
#include "support/process.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;
const std::string kEnter = "\r";

// Margin and both colours as offered, then the overwrite question's "J";
// the compression question then takes "N" at the end of the input.
const std::string kReplace = kEnter + kEnter + kEnter + "J";

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the file system of dir has unnamed files (O_TMPFILE): without
// them, a SIGKILL between the start and the end of a write leaves the new
// file's temporary name behind, which nothing can remove.
bool has_unnamed_files(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The size of the largest regular file the process has open in dir: the
// new target as it grows (the source is smaller).
long long writing_in(pid_t pid, const fs::path& dir) {
  long long largest = -1;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code lec;
    fs::path target = fs::read_symlink(e.path(), lec);
    if (lec || target.string().rfind(dir.string() + "/", 0) != 0) continue;
    struct stat st;
    if (::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      largest = std::max<long long>(largest, st.st_size);
  }
  return largest;
}

template <class F>
bool wait_until(F done, int seconds = 60) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

TEST(NothingLost, ASignalInTheMiddleOfALongTargetKeepsTheOldOne) {
  // 2.5 million short lines: a pager file of 200 MB.
  TempDir work(false);
  {
    std::string text;
    for (int i = 0; i < 2'500'000; ++i) text += "z\n";
    work.write("lang.txt", text);
  }
  const std::string old = "an older LANG.COM, which must stay";
  for (int sig : {SIGTERM, SIGKILL}) {
    work.write("LANG.COM", old);
    const std::vector<std::string> before = files_in(work.path);
    StartedProcess p = start_process(plain_run({"lang.txt", "lang.com"}, kReplace, work.path));
    ASSERT_GT(p.pid, 0);
    // Killed once the new file has grown to 20 MB, a tenth of the way.
    const pid_t pid = p.pid;
    bool midway = wait_until([&] { return writing_in(pid, work.path) >= 20'000'000; });
    ::kill(pid, sig);
    ProcessResult r = finish_process(p);
    ASSERT_TRUE(midway) << "the conversion was not seen under way; " << sig << "\n" << r.output;
    EXPECT_EQ(r.code, sig == SIGTERM ? 255 : 128 + SIGKILL) << r.output;
    EXPECT_EQ(work.read("LANG.COM"), old) << sig;
    if (sig == SIGTERM) {
      // Plain mode marks the break below the last screen.
      EXPECT_GE(r.output.size(), 3u);
      EXPECT_EQ(r.output.substr(r.output.size() - 3), "^C\n") << r.output;
      EXPECT_EQ(files_in(work.path), before) << "nothing of the new file, and no settings";
    } else if (has_unnamed_files(work.path)) {
      EXPECT_EQ(files_in(work.path), before) << "the unnamed new file went with the process";
    }
  }
}

TEST(NothingLost, ASourceThatIsNoFileIsRefusedBeforeTheTargetIsTouched) {
  TempDir work(false);
  ASSERT_EQ(mkfifo((work / "fifo.txt").c_str(), 0600), 0);
  work.dir("ordner.txt");
  for (const char* source : {"fifo.txt", "ordner.txt", "/dev/zero"}) {
    work.write("ZIEL.COM", "the older target");
    ProcessRun run = plain_run({source, "ziel.com"}, kReplace, work.path);
    run.seconds = 60;  // a FIFO must not be waited on
    ProcessResult r = run_process(run);
    EXPECT_FALSE(r.killed) << source;
    EXPECT_EQ(r.code, 1) << source << "\n" << r.output;
    EXPECT_NE(r.output.find("Bearbeitung der Quell-Datei auf!"), std::string::npos) << source << "\n" << r.output;
    EXPECT_EQ(r.output.find("existiert schon"), std::string::npos) << "asked before the source was known";
    EXPECT_EQ(work.read("ZIEL.COM"), "the older target") << source;
    EXPECT_EQ(files_in(work.path), (std::vector<std::string>{"ZIEL.COM", "fifo.txt", "ordner.txt"})) << source;
  }
}

TEST(NothingLost, EightRunsAtOnceInOneFolderNeverLoseTheSettings) {
  TempDir work(false);
  for (int i = 0; i < 8; ++i) work.write("t" + std::to_string(i) + ".txt", std::string(200, 'a' + i) + "\n");
  ASSERT_EQ(run_process(plain_run({"t0.txt", "t0.com"}, kEnter + kEnter + kEnter, work.path)).code, 0);
  ASSERT_EQ(fs::file_size(work / "KALVISTO.CFG"), 163u);
  // Looks at the settings file all the time the runs go on.
  std::atomic<bool> running{true};
  std::atomic<int> missing{0}, looks{0};
  std::thread watcher([&] {
    while (running) {
      struct stat st;
      if (::stat((work / "KALVISTO.CFG").c_str(), &st) != 0 || st.st_size != 163) ++missing;
      ++looks;
    }
  });
  for (int round = 0; round < 20; ++round) {
    std::vector<StartedProcess> runs;
    for (int i = 0; i < 8; ++i) {
      fs::remove(work / ("T" + std::to_string(i) + ".COM"));
      std::string n = std::to_string(i);
      runs.push_back(start_process(plain_run({"t" + n + ".txt", "t" + n + ".com"}, kEnter + kEnter + kEnter, work.path)));
    }
    for (int i = 0; i < 8; ++i) {
      ProcessResult r = finish_process(runs[static_cast<std::size_t>(i)]);
      EXPECT_EQ(r.code, 0) << "round " << round << ", run " << i << "\n" << r.output;
    }
    ASSERT_TRUE(fs::exists(work / "KALVISTO.CFG")) << "round " << round;
    EXPECT_EQ(fs::file_size(work / "KALVISTO.CFG"), 163u) << "round " << round;
  }
  running = false;
  watcher.join();
  EXPECT_EQ(missing.load(), 0) << "of " << looks.load() << " looks";
  std::vector<std::string> expected = {"KALVISTO.CFG"};
  for (int i = 0; i < 8; ++i) {
    expected.push_back("T" + std::to_string(i) + ".COM");
    expected.push_back("t" + std::to_string(i) + ".txt");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_in(work.path), expected) << "nothing left beside them";
}

TEST(NothingLost, TwoRunsOnOneTargetLeaveOneRunsWholeOutput) {
  TempDir work(false);
  work.write("klein.txt", "kurz\n");
  {
    std::string text;
    for (int i = 0; i < 200'000; ++i) text += "Zeile " + std::to_string(i) + "\n";
    work.write("gross.txt", text);
  }
  // Each run's output on its own first.
  std::string alone[2];
  const char* sources[2] = {"klein.txt", "gross.txt"};
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(run_process(plain_run({sources[k], "allein.com"}, kEnter + kEnter + kEnter, work.path)).code, 0);
    alone[k] = work.read("ALLEIN.COM");
    fs::remove(work / "ALLEIN.COM");
  }
  for (int round = 0; round < 5; ++round) {
    work.write("ZIEL.COM", "the older target");
    StartedProcess a = start_process(plain_run({"gross.txt", "ziel.com"}, kReplace, work.path));
    StartedProcess b = start_process(plain_run({"klein.txt", "ziel.com"}, kReplace, work.path));
    ProcessResult ra = finish_process(a), rb = finish_process(b);
    EXPECT_EQ(ra.code, 0) << ra.output;
    EXPECT_EQ(rb.code, 0) << rb.output;
    std::string got = work.read("ZIEL.COM");
    EXPECT_TRUE(got == alone[0] || got == alone[1]) << "round " << round << ": " << got.size() << " bytes";
    EXPECT_EQ(files_in(work.path),
              (std::vector<std::string>{"KALVISTO.CFG", "ZIEL.COM", "gross.txt", "klein.txt"}));
  }
}

// The program's files in a folder of the test's own, dated as built, so
// the self-test passes there.
void copy_program(const fs::path& to) {
  for (const char* f : {"kalvisto", "kalvisto.ovl", "kalvisto.doc", "KALVISTO.XXX", "comtoexe.exe", "lzexe.exe"}) {
    fs::copy_file(kOut / f, to / f);
    fs::last_write_time(to / f, fs::last_write_time(kOut / f));
  }
}

TEST(NothingLost, NoneOfTheProgramsOwnFilesIsATarget) {
  TempDir bin(false), work(false);
  copy_program(bin.path);
  bin.write("KALVISTO.CFG", std::string(163, '\0'));
  fs::create_symlink("kalvisto", bin / "prog.com");  // the program itself, by another name
  work.write("brief.txt", "Hallo\n");
  const fs::path exe = bin / "kalvisto";
  struct Case {
    std::string target;
    fs::path cwd;
  } cases[] = {
      {"kalvisto.ovl", bin.path}, {"kalvisto.doc", bin.path}, {"KALVISTO.XXX", bin.path},
      {"comtoexe.exe", bin.path}, {"lzexe.exe", bin.path},    {"KALVISTO.CFG", bin.path},
      {"prog.com", bin.path},     {(bin / "kalvisto.ovl").string(), work.path},
  };
  for (const Case& c : cases) {
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(bin.path)) before.push_back(TempDir::read_file(e.path()));
    ProcessResult r = run_process(plain_run({(work / "brief.txt").string(), c.target}, kReplace, c.cwd, exe));
    EXPECT_EQ(r.code, 1) << c.target << "\n" << r.output;
    EXPECT_NE(r.output.find("Bearbeitung der Ziel-Datei auf!"), std::string::npos) << c.target << "\n" << r.output;
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(bin.path)) after.push_back(TempDir::read_file(e.path()));
    EXPECT_TRUE(after == before) << c.target << ": a file of the program changed";
  }
  // The settings file that a first run is to make is no target either.
  fs::remove(bin / "KALVISTO.CFG");
  ProcessResult r = run_process(plain_run({(work / "brief.txt").string(), "kalvisto.cfg"}, kReplace, work.path, exe));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_FALSE(fs::exists(work / "KALVISTO.CFG"));
}

TEST(NothingLost, ReplacingKeepsTheUsersSpellingAndPermissions) {
  TempDir work(false);
  work.write("brief.txt", "Hallo\n");
  work.write("brief.com", "the older one");
  fs::permissions(work / "brief.com", fs::perms(0604));
  ProcessResult r = run_process(plain_run({"brief.txt", "brief"}, kReplace, work.path));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("Habe erfolgreich"), std::string::npos) << r.output;
  EXPECT_EQ(files_in(work.path), (std::vector<std::string>{"KALVISTO.CFG", "brief.com", "brief.txt"}));
  EXPECT_NE(work.read("brief.com"), "the older one");
  EXPECT_EQ(fs::status(work / "brief.com").permissions(), fs::perms(0604));
}

TEST(NothingLost, FreeSpaceIsAskedOfTheTargetsFileSystem) {
  SmallDisk disk(1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no file system of the test's own can be mounted here";
  TempDir work(false);
  // 600 KB of text needs 1.2 MB free where its pager file goes.
  work.write("gross.txt", std::string(600 * 1024, 'x'));
  // The current folder on the small disk: source and target elsewhere.
  ProcessResult r = run_process(plain_run({(work / "gross.txt").string(), (work / "gross.com").string()},
                                          kEnter + kEnter + kEnter, disk.path));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::exists(work / "GROSS.COM"));

  // The target on the small disk: stopped before anything is written, the
  // message naming the target's folder.
  r = run_process(plain_run({"gross.txt", (disk / "gross.com").string()}, kEnter + kEnter + kEnter, work.path));
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find(" sind nur "), std::string::npos) << r.output;
  std::string shown = disk.path.string();
  std::transform(shown.begin(), shown.end(), shown.begin(), [](unsigned char c) { return c == '/' ? '\\' : std::toupper(c); });
  EXPECT_NE(r.output.find("Auf Laufwerk C:" + shown + " sind nur"), std::string::npos) << r.output;
  EXPECT_EQ(files_in(disk.path), std::vector<std::string>{"KALVISTO.CFG"}) << "the first run's settings alone";
}

TEST(NothingLost, AFullDiskKeepsTheOlderTarget) {
  SmallDisk disk(1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no file system of the test's own can be mounted here";
  TempDir work(false);
  // 100,000 empty lines pass the free-space check, and become 8 MB.
  work.write("leer.txt", std::string(100'000, '\n'));
  const std::string old = "the older pager file";
  TempDir::write_file(disk / "LEER.COM", old);
  ProcessResult r = run_process(plain_run({"leer.txt", (disk / "leer.com").string()}, kReplace, work.path));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Bearbeitung der Ziel-Datei auf!"), std::string::npos) << r.output;
  EXPECT_EQ(TempDir::read_file(disk / "LEER.COM"), old);
  EXPECT_EQ(files_in(disk.path), std::vector<std::string>{"LEER.COM"});
}

}  // namespace
}  // namespace kal::test
