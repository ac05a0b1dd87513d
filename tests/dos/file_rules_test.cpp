// The shared I/O result, record files, and what is no plain file: the
// rules a DOS program relies on when it opens, reads and writes.
#include <sys/socket.h>
#include <sys/un.h>

#include "dos/dos_fixture.h"

namespace kal::test {
namespace {

// Pins down how file operations on a Dos object report failure and how they treat names that lead
// to something other than an ordinary file. Each test binds a DosFile to a name, runs operations
// on it and fetches the shared result with io_result(), which also resets it, so one step's code
// does not leak into the next. Files are prepared and inspected with the fixture's helpers and
// direct host calls on dir_, so the outcome is judged apart from the Dos calls being tested.
class FileRulesTest : public DosTest {};

TEST_F(FileRulesTest, IoResultIsOneCellFetchedAndReset) {
  DosFile f;
  dos.bind(f, "missing.txt");
  dos.open_text(f);
  // Peeking leaves the code in place, so the path error below really has something to overwrite.
  EXPECT_EQ(dos.peek_io_result(), kErrFileNotFound);
  dos.bind(f, "nodir\\missing.txt");
  dos.open(f, 1);  // a later failure overwrites the earlier one
  EXPECT_EQ(dos.io_result(), kErrPathNotFound);
  EXPECT_EQ(dos.io_result(), 0);

  write("ok.txt", "x");
  dos.bind(f, "missing.txt");
  dos.open_text(f);
  dos.bind(f, "ok.txt");
  dos.open_text(f);  // a success leaves the earlier failure standing
  EXPECT_EQ(dos.io_result(), kErrFileNotFound);
  dos.close(f);
}

TEST_F(FileRulesTest, PendingResultStopsTextReadsAndWrites) {
  write("in.txt", "first\r\nsecond\r\n");
  DosFile in, out;
  dos.bind(in, "in.txt");
  dos.open_text(in);
  dos.bind(out, "out.txt");
  dos.create_text(out);
  ASSERT_EQ(dos.io_result(), 0);

  // The failure is planted by hand while both files are in order, so what follows shows the effect
  // of a pending code alone.
  dos.set_io(kErrDiskRead);
  EXPECT_EQ(dos.read_line(in).str(), "");
  EXPECT_FALSE(dos.eof(in));
  dos.writeln_text(out, "lost");
  // None of the three calls above clears or replaces the planted code; it waits until it is
  // fetched here.
  EXPECT_EQ(dos.io_result(), kErrDiskRead);

  EXPECT_EQ(dos.read_line(in).str(), "first");  // nothing was consumed meanwhile
  dos.writeln_text(out, "kept");
  dos.close(out);
  dos.close(in);
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_EQ(read("out.txt"), "kept\r\n");
}

TEST_F(FileRulesTest, FilesNotOpenFailWith103AndMoveNothing) {
  DosFile f;
  // Binding only gives f a name. Nothing is opened, and the exists() check at the end shows that
  // no failed call created the file.
  dos.bind(f, "x.bin");
  char buf[16];
  EXPECT_EQ(dos.block_read(f, buf, 4), 0);
  EXPECT_EQ(dos.io_result(), kErrNotOpen);
  EXPECT_EQ(dos.block_write(f, buf, 4), 0);
  EXPECT_EQ(dos.io_result(), kErrNotOpen);
  dos.read_line(f);
  EXPECT_EQ(dos.io_result(), kErrNotOpen);
  dos.writeln_text(f, "x");
  EXPECT_EQ(dos.io_result(), kErrNotOpen);
  // A file that is not open counts as being at its end, so a loop that reads until eof stops even
  // if it ignores the error.
  EXPECT_TRUE(dos.eof(f));
  EXPECT_EQ(dos.io_result(), kErrNotOpen);
  dos.close(f);
  EXPECT_EQ(dos.io_result(), kErrNotOpen);
  EXPECT_FALSE(exists("x.bin"));

  // The wrong direction of a text file.
  write("in.txt", "a");
  dos.bind(f, "in.txt");
  dos.open_text(f);
  dos.writeln_text(f, "x");
  EXPECT_EQ(dos.io_result(), kErrNotOutput);
  // f is still open for reading. create_text takes it over for output with no close between, so
  // the read that follows goes the wrong way.
  dos.create_text(f);
  dos.read_line(f);
  EXPECT_EQ(dos.io_result(), kErrNotInput);
  dos.close(f);
}

TEST_F(FileRulesTest, RecordsMovedAreCounted) {
  DosFile f;
  dos.bind(f, "data.bin");
  // Counts are in records of the size given here: 2 records of 10 bytes write 20 of the 25 bytes.
  dos.create(f, 10);
  std::string bytes(25, 'r');
  EXPECT_EQ(dos.block_write(f, bytes.data(), 2), 2);
  dos.close(f);
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_EQ(fs::file_size(dir_ / "data.bin"), 20u);

  write("data.bin", std::string(25, 'q'));
  char buf[64] = {};
  dos.open(f, 10);
  EXPECT_EQ(dos.block_read(f, buf, 5), 2);  // two whole records, the part of a third is read
  // Index 24 is the last byte of the file: two records fill 0 to 19 and the partial third fills 20
  // to 24, though the count leaves it out.
  EXPECT_EQ(buf[24], 'q');
  // The partial record used up the file, so this read returns 0. Reaching the end is no error, as
  // the clear result further down confirms.
  EXPECT_EQ(dos.block_read(f, buf, 5), 0);
  dos.close(f);

  dos.open(f, 1);
  EXPECT_EQ(dos.block_read(f, buf, 64), 25);
  EXPECT_EQ(dos.io_result(), 0);
  dos.close(f);
}

TEST_F(FileRulesTest, ReadOnlyFilesOpenForReadingOnly) {
  if (is_root()) GTEST_SKIP() << "root may write every file";
  write("ro.exe", "MZ");
  fs::permissions(dir_ / "ro.exe", fs::perms::owner_read);
  DosFile f;
  dos.bind(f, "RO.EXE");
  // Mode 2 asks for reading and writing, 0 for reading only. Both open the file, and the refusal
  // comes at block_write rather than at open.
  for (int mode : {2, 0}) {
    SCOPED_TRACE(mode);
    dos.file_mode = mode;
    dos.open(f, 1);
    ASSERT_EQ(dos.io_result(), 0);
    char buf[2];
    EXPECT_EQ(dos.block_read(f, buf, 2), 2);
    EXPECT_EQ(dos.block_write(f, buf, 2), 0);
    EXPECT_EQ(dos.io_result(), kErrAccessDenied);
    dos.close(f);
    EXPECT_EQ(dos.io_result(), 0);
  }
  dos.file_mode = 2;
  dos.open_text(f);
  EXPECT_EQ(dos.io_result(), 0);
  dos.close(f);
  using Open = void (Dos::*)(DosFile&);
  for (Open writing : {Open(&Dos::create_text), Open(&Dos::append_text)}) {
    (dos.*writing)(f);
    EXPECT_EQ(dos.io_result(), kErrAccessDenied);
  }
  dos.create(f, 1);
  EXPECT_EQ(dos.io_result(), kErrAccessDenied);
  dos.erase(f);
  EXPECT_EQ(dos.io_result(), kErrAccessDenied);
  // A create that truncated first and was refused afterwards would have left the file empty.
  EXPECT_EQ(read("ro.exe"), "MZ");
  std::uint8_t attr = 0;
  EXPECT_EQ(dos.get_file_attr("RO.EXE", attr), 0);
  // Compared as a whole and not as a bit test: no other attribute may be set beside read-only.
  EXPECT_EQ(attr, kAttrReadOnly);
}

TEST_F(FileRulesTest, RunningProgramOpensForReadingItsBytes) {
  // The host refuses to open a running program for writing: its bytes are
  // still read, and only writing it is denied.
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  Str self = dos.dos_path(exe);
  DosFile f;
  dos.bind(f, self);
  dos.open(f, 1);
  ASSERT_EQ(dos.io_result(), 0);
  char head[4];
  EXPECT_EQ(dos.block_read(f, head, 4), 4);
  // The literal is split because a hex escape takes in every hex digit after it, and the E of ELF
  // is one.
  EXPECT_EQ(std::string(head, 4), "\x7F" "ELF");
  EXPECT_EQ(dos.block_write(f, head, 4), 0);
  EXPECT_EQ(dos.io_result(), kErrAccessDenied);
  dos.close(f);
  EXPECT_EQ(dos.io_result(), 0);
  // Appending needs write access from the start, so unlike open it does not settle for reading and
  // leaves f closed.
  dos.append_text(f);
  EXPECT_EQ(dos.io_result(), kErrAccessDenied);
  EXPECT_FALSE(f.is_open());
}

TEST_F(FileRulesTest, WhatIsNoPlainFileIsRefusedWithoutWaiting) {
  fs::create_directory(dir_ / "sub");
  // Nobody holds the other end of this pipe, so a plain blocking open for reading or writing would
  // hang the test.
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock_path = (dir_ / "sock").string();
  // sun_path is a fixed array inside a zeroed struct. The strict comparison leaves room for the
  // closing zero byte.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  // Binding is what makes the socket appear as an entry in the folder.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  using Open = void (Dos::*)(DosFile&);
  const std::pair<const char*, Open> opens[] = {
      {"open_text", &Dos::open_text}, {"create_text", &Dos::create_text}, {"append_text", &Dos::append_text}};
  for (const char* name : {"SUB", "PIPE", "SOCK", "/dev/null", "/dev/zero"}) {
    DosFile f;
    dos.bind(f, Str(std::string_view(name)));
    for (auto& [what, open] : opens) {
      SCOPED_TRACE(std::string(name) + " " + what);
      (dos.*open)(f);
      EXPECT_EQ(dos.io_result(), kErrAccessDenied);
      EXPECT_FALSE(f.is_open());
    }
    dos.open(f, 1);
    EXPECT_EQ(dos.io_result(), kErrAccessDenied) << name;
    dos.create(f, 1);
    EXPECT_EQ(dos.io_result(), kErrAccessDenied) << name;
  }
  // The refused creates must not have put a plain file in place of what was there.
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  ::close(sock);
}

TEST_F(FileRulesTest, NulSwallowsWritesAndReadsNothing) {
  DosFile f;
  // The device is recognised behind a drive and root here, and in lower case with an extension
  // below.
  dos.bind(f, "C:\\NUL");
  dos.create_text(f);
  dos.writeln_text(f, "gone");
  dos.close(f);
  EXPECT_EQ(dos.io_result(), 0);
  dos.bind(f, "nul.txt");
  dos.open_text(f);
  EXPECT_TRUE(dos.eof(f));
  dos.close(f);
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_FALSE(exists("nul.txt"));
}

TEST_F(FileRulesTest, CreatedFilesKeepTheSpellingGiven) {
  DosFile f;
  dos.bind(f, "Mein Brief.COM");
  dos.create(f, 1);
  dos.close(f);
  EXPECT_EQ(dos.io_result(), 0);
  EXPECT_TRUE(exists("Mein Brief.COM"));
  // Written again under another letter case, it is the same file.
  write("out.com", "old");
  dos.bind(f, "OUT.COM");
  // The host tells letter cases apart, so this must find out.com and empty it instead of making a
  // second file beside it.
  dos.create_text(f);
  dos.write_text(f, "new");
  dos.close(f);
  EXPECT_EQ(read("out.com"), "new");
  EXPECT_FALSE(exists("OUT.COM"));
}

TEST_F(FileRulesTest, EraseAndRename) {
  write("a.exe", "a");
  write("b.com", "b");
  fs::create_directory(dir_ / "sub");
  DosFile f;
  struct Case {
    const char* from;
    const char* to;
    int result;
  };
  // The rows build on each other. The first five are refused and must leave a.exe in place for the
  // sixth to move, and the seventh starts from where the sixth put it.
  const Case renames[] = {
      {"A.EXE", "B.COM", kErrAccessDenied},   // never onto another file
      {"A.EXE", "b.com", kErrAccessDenied},
      {"MISSING.EXE", "C.COM", kErrFileNotFound},
      {"A.EXE", "NODIR\\C.COM", kErrPathNotFound},
      {"A.EXE", "*.COM", kErrPathNotFound},
      {"A.EXE", "SUB\\A.COM", 0},             // into another directory of the drive
      {"SUB\\A.COM", "sub\\A.com", 0},        // the same file in another letter case
  };
  for (const Case& c : renames) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    dos.bind(f, Str(std::string_view(c.from)));
    dos.rename(f, Str(std::string_view(c.to)));
    EXPECT_EQ(dos.io_result(), c.result);
    if (c.result == 0) {
      // After a successful rename f carries the new name as it was spelled, so it can be used
      // again without a bind.
      EXPECT_EQ(f.name().str(), c.to);
    }
  }
  EXPECT_EQ(read("b.com"), "b");
  EXPECT_EQ(read("sub/A.com"), "a");

  // Order matters here too: the second row finds nothing because the first erased the file. A
  // wildcard is not expanded, so *.COM is not found although b.com would match.
  const std::pair<const char*, int> erases[] = {
      {"SUB\\A.COM", 0}, {"SUB\\A.COM", kErrFileNotFound}, {"NODIR\\X", kErrPathNotFound},
      {"SUB", kErrAccessDenied}, {"*.COM", kErrFileNotFound}};
  for (auto& [name, result] : erases) {
    SCOPED_TRACE(name);
    dos.bind(f, Str(std::string_view(name)));
    dos.erase(f);
    EXPECT_EQ(dos.io_result(), result);
  }
  EXPECT_FALSE(exists("sub/A.com"));
  EXPECT_TRUE(exists("b.com"));
}

}  // namespace
}  // namespace kal::test
