// KALVISTO.CFG: the 163-byte record, where it is found and written back,
// and what a damaged file does.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/fake_pc.h"
#include "support/settings_record.h"

namespace kal::test {
namespace {

// The record's meaningful bytes: the characters beyond each length are free.
void expect_record(const std::string& got, const std::string& src, const std::string& tgt, int margin, int text,
                   int status) {
  ASSERT_EQ(got.size(), 163u);
  EXPECT_EQ(static_cast<unsigned char>(got[0]), src.size());
  EXPECT_EQ(got.substr(1, src.size()), src);
  EXPECT_EQ(static_cast<unsigned char>(got[80]), tgt.size());
  EXPECT_EQ(got.substr(81, tgt.size()), tgt);
  EXPECT_EQ(static_cast<unsigned char>(got[160]), margin);
  EXPECT_EQ(static_cast<unsigned char>(got[161]), text);
  EXPECT_EQ(static_cast<unsigned char>(got[162]), status);
}

// Nothing beside the settings file: the new record never stays as a file
// of its own.
bool settings_alone(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  return names == std::vector<std::string>{"KALVISTO.CFG"};
}

// The operator error box holds the program for its display time; nothing
// else here waits, so the virtual clock tells whether it was shown.
bool showed_box(const FakePc& fake) { return fake.clock.now_ >= 4000; }

TEST(Settings, NoFileGivesTheDefaultsAndANewFileAtTheEnd) {
  TempDir dir;
  ScopedEnv path("PATH", "");
  FakePc fake;
  fake.run([] { read_settings(); });
  EXPECT_EQ(settings().source, Str());
  EXPECT_EQ(settings().target, Str());
  EXPECT_EQ(settings().margin, 1);
  EXPECT_EQ(settings().text_attr, 15);
  EXPECT_EQ(settings().status_attr, 112);
  EXPECT_EQ(settings_file_name(), Str("KALVISTO.CFG"));
  EXPECT_FALSE(showed_box(fake));

  fake.run([] { save_settings(Str("C:\\TMP\\BRIEF.TXT"), Str("C:\\OUT\\BRIEF.COM"), 20); });
  expect_record(dir.read("KALVISTO.CFG"), "C:\\TMP\\BRIEF.TXT", "C:\\OUT\\BRIEF", 20, 15, 112);
  EXPECT_TRUE(settings_alone(dir));
}

TEST(Settings, RoundTripKeepsEveryField) {
  TempDir dir;
  ScopedEnv path("PATH", "");
  FakePc fake;
  dir.write("KALVISTO.CFG", settings_record("C:\\A\\SRC.TXT", "C:\\B\\T", 7, 0x1E, 0x4F));
  fake.run([] { read_settings(); });
  EXPECT_EQ(settings().source, Str("C:\\A\\SRC.TXT"));
  EXPECT_EQ(settings().target, Str("C:\\B\\T"));
  EXPECT_EQ(settings().margin, 7);
  EXPECT_EQ(settings().text_attr, 0x1E);
  EXPECT_EQ(settings().status_attr, 0x4F);
  // The name of a found file is its full path, so it is written back there.
  EXPECT_EQ(settings_file_name().view().substr(0, 3), "C:\\");
  settings().text_attr = 0x2A;
  fake.run([] { save_settings(Str("C:\\A\\SRC.TXT"), Str("C:\\B\\NEU.COM"), 3); });
  expect_record(dir.read("KALVISTO.CFG"), "C:\\A\\SRC.TXT", "C:\\B\\NEU", 3, 0x2A, 0x4F);
}

TEST(Settings, TargetFieldStopsAtTheDotOfItsFileName) {
  struct {
    const char* target;
    const char* stored;
  } cases[] = {{"C:\\OUT\\BRIEF.COM", "C:\\OUT\\BRIEF"},
               {".\\BRIEF.COM", ".\\BRIEF"},
               {"../OUT/BRIEF.COM", "../OUT/BRIEF"},
               {"C:\\V1.2\\BRIEF.COM", "C:\\V1.2\\BRIEF"},
               {"A.B", "A"},
               {"NODOT", "NODOT"}};
  for (auto& c : cases) {
    TempDir dir;
    ScopedEnv path("PATH", "");
    FakePc fake;
    fake.run([] { read_settings(); });
    fake.run([&] { save_settings(Str("S"), Str(std::string_view(c.target)), 1); });
    expect_record(dir.read("KALVISTO.CFG"), "S", c.stored, 1, 15, 112);
  }
}

// A name cut to the field would be another file: one too long for its 79
// characters leaves the field as the file had it.
TEST(Settings, NamesLongerThanTheirFieldKeepTheFieldAsItWas) {
  struct {
    std::size_t source, target;  // lengths; the target gets ".COM"
    bool source_stored, target_stored;
  } cases[] = {{79, 79, true, true}, {80, 79, false, true}, {79, 80, true, false}, {150, 150, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.target));
    TempDir dir;
    ScopedEnv path("PATH", "");
    dir.write("KALVISTO.CFG", settings_record("C:\\ALT.TXT", "ALT", 4, 15, 112));
    FakePc fake;
    fake.run([] { read_settings(); });
    const std::string src(c.source, 'S'), tgt(c.target, 'T');
    fake.run([&] { save_settings(Str(src), Str(tgt + ".COM"), 6); });
    expect_record(dir.read("KALVISTO.CFG"), c.source_stored ? src : "C:\\ALT.TXT", c.target_stored ? tgt : "ALT", 6,
                  15, 112);
  }
}

TEST(Settings, FoundAlongPathIsWrittenBackThere) {
  TempDir dir;
  TempDir elsewhere(false);
  ScopedEnv path("PATH", "/nonexistent:" + elsewhere.path.string());
  elsewhere.write("KALVISTO.CFG", settings_record("X", "Y", 4, 1, 2));
  FakePc fake;
  fake.run([] { read_settings(); });
  EXPECT_EQ(settings().margin, 4);
  fake.run([] { save_settings(Str("NEW"), Str("OUT.COM"), 9); });
  expect_record(elsewhere.read("KALVISTO.CFG"), "NEW", "OUT", 9, 1, 2);
  EXPECT_FALSE(fs::exists(dir / "KALVISTO.CFG"));
}

TEST(Settings, DamagedFilesNeverReadBeyondAField) {
  std::string big_lengths = settings_record("", "", 5, 3, 4);
  big_lengths[0] = static_cast<char>(200);
  big_lengths.replace(1, 79, std::string(79, 'a'));
  big_lengths[80] = static_cast<char>(255);
  big_lengths.replace(81, 79, std::string(79, 'b'));
  {
    TempDir dir;
    ScopedEnv path("PATH", "");
    dir.write("KALVISTO.CFG", big_lengths);
    FakePc fake;
    fake.run([] { read_settings(); });
    EXPECT_EQ(settings().source, Str(std::string(79, 'a')));
    EXPECT_EQ(settings().target, Str(std::string(79, 'b')));
    EXPECT_EQ(settings().margin, 5);
  }
  {
    // Short: the source field is read, the rest keeps the defaults.
    TempDir dir;
    ScopedEnv path("PATH", "");
    dir.write("KALVISTO.CFG", settings_record("ABC", "DEF", 5, 3, 4).substr(0, 50));
    FakePc fake;
    fake.run([] { read_settings(); });
    EXPECT_EQ(settings().source, Str("ABC"));
    EXPECT_EQ(settings().target, Str());
    EXPECT_EQ(settings().margin, 1);
    EXPECT_EQ(settings().status_attr, 112);
    EXPECT_TRUE(showed_box(fake));
  }
  {
    // Short inside a field: only the characters that are there.
    TempDir dir;
    ScopedEnv path("PATH", "");
    dir.write("KALVISTO.CFG", settings_record(std::string(60, 'q'), "", 5, 3, 4).substr(0, 21));
    FakePc fake;
    fake.run([] { read_settings(); });
    EXPECT_EQ(settings().source, Str(std::string(20, 'q')));
  }
}

TEST(Settings, DirectoryOrFifoOfThatNameIsNoSettingsFile) {
  {
    TempDir dir;
    ScopedEnv path("PATH", "");
    fs::create_directory(dir / "KALVISTO.CFG");
    FakePc fake;
    fake.run([] { read_settings(); });
    EXPECT_EQ(settings().margin, 1);
    // Nothing found: the file would be written here, and a directory is in the way.
    EXPECT_FALSE(showed_box(fake));
    EXPECT_EQ(fake.run([] { save_settings(Str("S"), Str("T.COM"), 2); }), -1);
    EXPECT_TRUE(showed_box(fake));
    EXPECT_TRUE(fs::is_directory(dir / "KALVISTO.CFG"));
  }
  {
    TempDir dir;
    ScopedEnv path("PATH", "");
    ASSERT_EQ(mkfifo((dir / "KALVISTO.CFG").c_str(), 0600), 0);
    FakePc fake;
    fake.run([] { read_settings(); });  // must not hang on the FIFO
    EXPECT_TRUE(showed_box(fake));
    EXPECT_EQ(settings().margin, 1);
    EXPECT_EQ(settings().text_attr, 15);
    fake.run([] { save_settings(Str("S"), Str("T.COM"), 2); });
    EXPECT_TRUE(fs::is_fifo(dir / "KALVISTO.CFG"));
  }
}

TEST(Settings, ReadOnlyFileIsKeptAndNothingIsLeftBesideIt) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  TempDir dir;
  ScopedEnv path("PATH", "");
  std::string old = settings_record("OLD", "OLDT", 6, 1, 2);
  dir.write("KALVISTO.CFG", old);
  fs::permissions(dir / "KALVISTO.CFG", fs::perms::owner_read);
  FakePc fake;
  fake.run([] { read_settings(); });
  EXPECT_EQ(fake.run([] { save_settings(Str("NEW"), Str("NEWT.COM"), 9); }), -1);
  EXPECT_EQ(dir.read("KALVISTO.CFG"), old);
  EXPECT_TRUE(settings_alone(dir));
  EXPECT_TRUE(showed_box(fake));
}

TEST(Settings, FailedWriteKeepsTheOldSettings) {
  TempDir dir;
  ScopedEnv path("PATH", "");
  std::string old = settings_record("OLD", "OLDT", 6, 1, 2);
  dir.write("KALVISTO.CFG", old);
  FakePc fake;
  fake.run([] { read_settings(); });
  {
    // A file-size limit below one record makes every write of it fail.
    auto handler = signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit r = saved;
    r.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &r);
    EXPECT_EQ(fake.run([] { save_settings(Str("NEW"), Str("NEWT.COM"), 9); }), -1);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
  }
  EXPECT_EQ(dir.read("KALVISTO.CFG"), old);
  EXPECT_TRUE(settings_alone(dir));
  EXPECT_TRUE(showed_box(fake));
}

}  // namespace
}  // namespace kal::test
