// New files that replace old ones: written beside the old file, which
// stays byte for byte until the new one is committed whole; nothing of an
// uncommitted one is left; what the user had (spelling, permissions,
// owner, links, write protection) is kept.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <functional>

#include "dos/dos_fixture.h"
#include "support/small_disk.h"

namespace kal::test {
namespace {

// Exercises putting a finished file in the place of an older one, along with reserving names and
// asking for free space. Most replacing tests open and fill the new file through start(); a commit
// then puts its bytes under the wanted name, while any other ending must leave the folder as it
// was. files() lists the real host folder, so a leftover temporary file shows up in the
// comparison. Tests that need a small file system of their own mount a SmallDisk and skip where
// that cannot be done.
class Replacing : public DosTest {
 protected:
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Opens the new file for name and writes bytes into it.
  void start(DosFile& f, const Str& name, const std::string& bytes) {
    dos.bind(f, name);
    dos.create_replacing(f, 1);
    // ASSERT macros return from the function they stand in, so start() must return void. A failure
    // here ends start() but not the test that called it.
    ASSERT_EQ(dos.io_result(), 0);
    ASSERT_EQ(dos.block_write(f, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    ASSERT_EQ(dos.io_result(), 0);
  }
};

// As another user than the file's owner: root may write every file, so
// the test drops to nobody in a child of its own. 0 when fn returned true.
int as_other_user(const std::function<bool()>& fn) {
  // Without root the permission bits already bind this process, so fn can run in place.
  if (geteuid() != 0) return fn() ? 0 : 1;
  pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once the user is changed, the process no longer has the right to
    // change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // _exit skips the exit handlers and buffers inherited from the parent. The verdict travels as
    // the exit code, because a failed expectation in the child would not reach the parent's test
    // run.
    _exit(fn() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The caller sees 0 for true, 1 for false, 2 if the user could not be changed and 3 if the child
  // did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST_F(Replacing, TheOldFileStaysUntilTheNewOneIsCommitted) {
  for (bool old : {true, false}) {
    if (old) write("OUT.COM", "the older file");
    DosFile f;
    start(f, "OUT.COM", "the new pager file");
    // The new bytes are already written at this point, but under another name: OUT.COM exists only
    // if the older file did.
    EXPECT_EQ(exists("OUT.COM"), old);
    if (old) {
      EXPECT_EQ(read("OUT.COM"), "the older file");
    }
    dos.commit(f);
    EXPECT_EQ(dos.io_result(), 0);
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(read("OUT.COM"), "the new pager file");
    EXPECT_EQ(files(), std::vector<std::string>{"OUT.COM"});
    fs::remove(dir_ / "OUT.COM");
  }
}

// The temporary name and the rename are entered into what the run knows
// of the folder, so it is not read anew for them; a change made from
// outside before them is still seen.
TEST_F(Replacing, AFileMadeFromOutsideIsSeenAfterACommit) {
  auto searched = [&] {
    std::vector<std::string> names;
    SearchRec r;
    for (int rc = dos.find_first("*.*", kAttrAny & ~kAttrDirectory, r); rc == 0; rc = dos.find_next(r))
      names.push_back(r.name.str());
    std::sort(names.begin(), names.end());
    return names;
  };
  write("OLD.COM", "the older file");
  // A folder read within the clock tick of its last change is read again
  // for every question; past that tick, what the run knows of it answers.
  struct stat st {};
  ASSERT_EQ(stat(dir_.c_str(), &st), 0);
  // Waits until the clock is strictly past the folder's change time; an equal time still counts as
  // the same tick. The coarse clock is asked because it moves in kernel ticks, as file times do,
  // while the precise one could run ahead and end the wait early.
  for (timespec now{}; clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && now.tv_sec <= st.st_ctim.tv_sec + 1 &&
                       (now.tv_sec < st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));) {
    sched_yield();
  }
  // This search makes the run learn the folder before EXTRA.TXT appears. Without it, the later
  // searches could simply read the folder for the first time and would prove nothing.
  EXPECT_EQ(searched(), std::vector<std::string>{"OLD.COM"});
  write("EXTRA.TXT", "copied in by another program");
  // One name replaces an existing file and the other is new, so both kinds of commit follow the
  // outside change.
  for (const Str& name : {Str("OLD.COM"), Str("NEW.COM")}) {
    DosFile f;
    start(f, name, "the new pager file");
    dos.commit(f);
    ASSERT_EQ(dos.io_result(), 0) << name.str();
  }
  SearchRec r;
  EXPECT_EQ(dos.find_first("EXTRA.TXT", kAttrAny, r), 0);
  EXPECT_EQ(searched(), (std::vector<std::string>{"EXTRA.TXT", "NEW.COM", "OLD.COM"}));
}

TEST_F(Replacing, AnUncommittedFileLeavesNothing) {
  struct Case {
    const char* name;
    std::function<void(Dos&, DosFile&)> end;
  } cases[] = {
      {"closed", [](Dos& d, DosFile& f) { d.close(f); }},
      {"bound anew", [](Dos& d, DosFile& f) { d.bind(f, "OTHER.COM"); }},
      {"opened anew", [](Dos& d, DosFile& f) { d.create_replacing(f, 1); }},
      {"gone out of scope", nullptr},
  };
  for (const Case& c : cases) {
    for (bool old : {true, false}) {
      if (old) write("OUT.COM", "the older file");
      {
        // f lives in a block of its own so that it is gone before the folder is listed.
        DosFile f;
        start(f, "OUT.COM", std::string(100000, 'n'));
        if (c.end) c.end(dos, f);
        dos.clear_io_result();
        if (f.is_open()) dos.close(f);
      }
      EXPECT_EQ(files(), old ? std::vector<std::string>{"OUT.COM"} : std::vector<std::string>{}) << c.name;
      if (old) {
        EXPECT_EQ(read("OUT.COM"), "the older file") << c.name;
      }
      std::error_code ec;
      fs::remove(dir_ / "OUT.COM", ec);
    }
  }
}

TEST_F(Replacing, KeepsTheSpellingPermissionsOwnerAndLinksOfTheOldFile) {
  write("brief.com", "old");
  fs::permissions(dir_ / "brief.com", fs::perms(0640));
  if (is_root()) {
    // Only root may give a file to another owner, so ownership is set and checked in that case
    // alone.
    ASSERT_EQ(chown((dir_ / "brief.com").c_str(), 1234, 2345), 0);
  }
  DosFile f;
  start(f, "BRIEF.COM", "new");
  dos.commit(f);
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_EQ(files(), std::vector<std::string>{"brief.com"}) << "replaced under its own spelling";
  EXPECT_EQ(read("brief.com"), "new");
  struct stat st;
  ASSERT_EQ(stat((dir_ / "brief.com").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (is_root()) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
  }

  // Behind a link, the file it leads to is replaced and the link stays.
  fs::create_directory(dir_ / "real");
  write("real/ziel.com", "old");
  fs::create_symlink("real/ziel.com", dir_ / "LINK.COM");
  start(f, "LINK.COM", "through the link");
  dos.commit(f);
  EXPECT_EQ(dos.io_result(), 0);
  // A rename onto LINK.COM itself would have put a plain file in the link's place.
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.COM"));
  EXPECT_EQ(read("real/ziel.com"), "through the link");

  // A new file gets what the umask leaves of rw for all.
  mode_t saved = umask(027);
  start(f, "NEU.COM", "x");
  dos.commit(f);
  umask(saved);
  ASSERT_EQ(stat((dir_ / "NEU.COM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Replacing, WhatMayNotBeReplacedIsRefusedAndStays) {
  fs::create_directory(dir_ / "ORDNER.COM");
  ASSERT_EQ(mkfifo((dir_ / "FIFO.COM").c_str(), 0600), 0);
  struct {
    const char* name;
    int code;
  } cases[] = {
      {"ORDNER.COM", kErrAccessDenied}, {"FIFO.COM", kErrAccessDenied}, {"FEHLT\\X.COM", kErrPathNotFound},
      {"X?.COM", kErrPathNotFound},     {"", kErrFileNotFound},
  };
  // A wildcard is refused as a bad path and an empty name as a missing file; in no case may f be
  // left open.
  for (auto& c : cases) {
    DosFile f;
    dos.bind(f, Str(std::string_view(c.name)));
    dos.create_replacing(f, 1);
    EXPECT_EQ(dos.io_result(), c.code) << c.name;
    EXPECT_FALSE(f.is_open()) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "ORDNER.COM"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "FIFO.COM"));

  // A write-protected file stays, though its folder may be written.
  write("SCHUTZ.COM", "protected");
  fs::permissions(dir_ / "SCHUTZ.COM", fs::perms(0444));
  // Renaming over a file needs write access to the folder, not to the file. With the folder open
  // to all, the refusal has to come from the file's own permissions.
  fs::permissions(dir_, fs::perms(0777));
  int code = as_other_user([this] {
    DosFile f;
    dos.bind(f, "SCHUTZ.COM");
    dos.create_replacing(f, 1);
    return dos.io_result() == kErrAccessDenied && !f.is_open();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read("SCHUTZ.COM"), "protected");
}

TEST_F(Replacing, ADeviceIsWrittenAsBefore) {
  DosFile f;
  // For the device no temporary file may appear, and commit must succeed with nothing to move into
  // place.
  start(f, "NUL", "gone");
  dos.commit(f);
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_TRUE(files().empty());
}

TEST_F(Replacing, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
  SmallDisk disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no file system of the test's own can be mounted here";
  TempDir::write_file(disk / "OUT.COM", "the older file");
  struct statvfs before;
  ASSERT_EQ(statvfs(disk.path.c_str(), &before), 0);
  const Str name = host_names::dos_form((disk / "OUT.COM").string());
  DosFile f;
  dos.bind(f, name);
  dos.create_replacing(f, 1);
  ASSERT_EQ(dos.io_result(), 0);
  std::string chunk(64 * 1024, 'x');
  int failed = 0;
  // Eight chunks of 64 KB make 512 KB, twice the size of the disk, so the writes cannot all fit.
  // The loop stops at the first code fetched.
  for (int i = 0; i < 8 && !failed; ++i) {
    dos.block_write(f, chunk.data(), static_cast<int>(chunk.size()));
    failed = dos.io_result();
  }
  EXPECT_EQ(failed, kErrDiskWrite);
  // Closing without a commit discards the unfinished file, which is what gives its blocks back.
  dos.close(f);
  EXPECT_EQ(TempDir::read_file(disk / "OUT.COM"), "the older file");
  struct statvfs after;
  ASSERT_EQ(statvfs(disk.path.c_str(), &after), 0);
  EXPECT_EQ(after.f_bfree, before.f_bfree) << "the new file's blocks are free again";
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path), fs::directory_iterator()), 1);
}

TEST_F(Replacing, RenamingOverAFileKeepsItsSpellingAndPermissions) {
  write("brief.com", "old");
  fs::permissions(dir_ / "brief.com", fs::perms(0604));
  write("KV000001.EXE", "packed");
  DosFile f;
  dos.bind(f, "KV000001.EXE");
  // Unlike rename, this call accepts an existing target. The bytes come from the source, while the
  // spelling and the permissions stay those of the file replaced.
  dos.rename_replacing(f, "BRIEF.COM");
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_EQ(files(), std::vector<std::string>{"brief.com"});
  EXPECT_EQ(read("brief.com"), "packed");
  EXPECT_EQ(fs::status(dir_ / "brief.com").permissions(), fs::perms(0604));
}

TEST_F(Replacing, ReservedNamesAreNewEachTimeAndGoWhenErased) {
  write("KEEP.EXE", "the user's");
  Str a, b;
  ASSERT_EQ(dos.reserve_names(dos_dir(), {Str("COM"), Str("EXE"), Str("OLD")}, a), 0);
  ASSERT_EQ(dos.reserve_names(dos_dir(), {Str("COM"), Str("EXE"), Str("OLD")}, b), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 8u);
  // Two calls with three extensions make six files, and KEEP.EXE is the seventh.
  EXPECT_EQ(files().size(), 7u);
  for (const Str& stem : {a, b}) {
    for (const char* ext : {".COM", ".EXE", ".OLD"}) {
      std::string host = std::string(stem.view()) + ext;
      // A reserved name is held by an empty file on the host, which stays until it is erased.
      EXPECT_EQ(fs::file_size(dir_ / host), 0u) << host;
      DosFile f;
      dos.bind(f, stem + Str(std::string_view(ext)));
      dos.erase(f);
      EXPECT_EQ(dos.io_result(), 0);
    }
  }
  EXPECT_EQ(files(), std::vector<std::string>{"KEEP.EXE"});
  Str none;
  EXPECT_EQ(dos.reserve_names(dos_dir() + "\\FEHLT", {Str("COM")}, none), kErrPathNotFound);
}

TEST_F(Replacing, FreeSpaceIsTheTargetsFileSystems) {
  SmallDisk disk(512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no file system of the test's own can be mounted here";
  const Str on_disk = host_names::dos_form(disk.path.string());
  // The second name lies in folders that do not exist and the third is the folder itself; both
  // must still be answered for the small disk.
  for (const Str& name : {on_disk + "\\X.COM", on_disk + "\\NEU\\TIEF\\X.COM", on_disk}) {
    std::int64_t free = dos.disk_free_at(name);
    EXPECT_GT(free, 0) << name.view();
    // The disk's full size is the upper bound, which tells its figure from that of the larger file
    // system holding the current folder.
    EXPECT_LE(free, 512 * 1024) << name.view();
  }
  EXPECT_GT(dos.disk_free_at("X.COM"), 512 * 1024) << "the current folder is elsewhere";
  // A drive that is not there gives -1, which cannot be mistaken for a full disk with 0 bytes
  // free.
  EXPECT_EQ(dos.disk_free_at("A:X.COM"), -1);
}

}  // namespace
}  // namespace kal::test
