// A full disk is a write error, never a quietly short file.
#include <signal.h>
#include <sys/resource.h>

#include "dos/dos_fixture.h"

namespace kal::test {
namespace {

// Lowers the process's file size limit to stand in for a full disk, and checks that the block
// write crossing it reports the error while the close after it reports none.
class FullDisk : public DosTest {};

std::vector<std::uint8_t> pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed));
  return v;
}

TEST_F(FullDisk, TheWriteThatPassesTheLimitFails) {
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // Crossing the limit raises SIGXFSZ, which by default ends the process. With it ignored, the
  // host's write fails with an error instead.
  sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 500 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);

  DosFile f;
  dos.bind(f, "full.bin");
  dos.create(f, 1);
  int failed_at = -1;
  for (int k = 0; k < 12 && failed_at < 0; ++k) {
    std::vector<std::uint8_t> bytes = pattern(200 * 1024, k);
    dos.block_write(f, bytes.data(), static_cast<int>(bytes.size()));
    // The writes reach 200, 400 and then 600 KB, so k is 2 when 500 KB is passed.
    if (dos.io_result() != 0) failed_at = k;
  }
  dos.close(f);
  int at_close = dos.io_result();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(failed_at, 2) << "the third write passes 500 KB";
  EXPECT_EQ(at_close, 0);
}

}  // namespace
}  // namespace kal::test
