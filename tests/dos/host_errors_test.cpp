// Host failures reach the program as the codes DOS would give it.
#include <signal.h>
#include <sys/resource.h>

#include "dos/dos_fixture.h"
#include "platform/dos/errors.h"
#include "platform/terminal/signals.h"

namespace kal::test {
namespace {

using dos_errors::from_errno;
using dos_errors::Op;

TEST(HostErrors, MapToDosCodes) {
  struct Case {
    int err;
    Op op;
    int code;
  };
  const Case cases[] = {
      {ENOENT, Op::kOpen, kErrFileNotFound},  {ENOENT, Op::kDir, kErrPathNotFound},
      {ENOTDIR, Op::kOpen, kErrPathNotFound}, {EACCES, Op::kOpen, kErrAccessDenied},
      {EISDIR, Op::kCreate, kErrAccessDenied}, {EMFILE, Op::kOpen, 4},
      {ENOSPC, Op::kWrite, kErrDiskWrite},    {EDQUOT, Op::kClose, kErrDiskWrite},
      {EFBIG, Op::kWrite, kErrDiskWrite},     {ENOSPC, Op::kCreate, kErrAccessDenied},
      {EROFS, Op::kCreate, 150},              {EROFS, Op::kWrite, 150},  // write-protected
      {EIO, Op::kRead, 161},                  {EIO, Op::kWrite, 160},    // read and write faults
      {EIO, Op::kOpen, 152},                  {ENOMEDIUM, Op::kOpen, 152},
      {EBADF, Op::kWrite, kErrAccessDenied},  {EINVAL, Op::kRead, kErrDiskRead},
  };
  for (const Case& c : cases) EXPECT_EQ(from_errno(c.err, c.op), c.code) << c.err;
}

class FullDiskTest : public DosTest {
 protected:
  // The host's file size limit stands in for a full disk; the program's
  // own signal set-up keeps it from ending the process.
  void SetUp() override {
    DosTest::SetUp();
    host::install_signals();
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit small = old_limit_;
    small.rlim_cur = 10000;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  void TearDown() override {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    DosTest::TearDown();
  }
  rlimit old_limit_{};
};

TEST_F(FullDiskTest, WritesThatDoNotFitAreWriteErrors) {
  DosFile f;
  dos.bind(f, "text.txt");
  dos.create_text(f);
  for (int i = 0; i < 1000 && dos.peek_io_result() == 0; ++i) dos.writeln_text(f, Str::of('t', 98));
  dos.close(f);
  EXPECT_EQ(dos.io_result(), kErrDiskWrite);

  std::string block(4000, 'b');
  dos.bind(f, "data.bin");
  dos.create(f, 1000);
  EXPECT_EQ(dos.block_write(f, block.data(), 4), 4);
  EXPECT_EQ(dos.block_write(f, block.data(), 4), 4);
  EXPECT_LT(dos.block_write(f, block.data(), 4), 4);  // never a quietly short file
  EXPECT_EQ(dos.io_result(), kErrDiskWrite);
  dos.close(f);
  EXPECT_EQ(dos.io_result(), 0);
}

}  // namespace
}  // namespace kal::test
