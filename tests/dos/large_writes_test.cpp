// Large block writes: they go to the host behind the program, with the disk
// space reserved ahead, and still arrive whole, in order, and with their
// failures reported.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>

#include "dos/dos_fixture.h"
#include "platform/write_behind.h"

namespace kal::test {
namespace {

class LargeWrites : public DosTest {};

std::vector<std::uint8_t> pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed));
  return v;
}

TEST_F(LargeWrites, ArriveWholeInOrderAndGiveBackTheReservedSpace) {
  DosFile f;
  dos.assign(f, "big.bin");
  dos.rewrite(f, 1);
  ASSERT_EQ(dos.io_result(), 0);
  std::string expected;
  // Small and large, copied and taken, as the pager file writer mixes them.
  for (int k = 0; k < 12; ++k) {
    std::vector<std::uint8_t> bytes = pattern(k % 3 == 0 ? 100 : 300 * 1024, k);
    expected.append(bytes.begin(), bytes.end());
    int n = static_cast<int>(bytes.size());
    EXPECT_EQ(k % 2 ? dos.block_write_taking(f, bytes, n) : dos.block_write(f, bytes.data(), n), n);
    ASSERT_EQ(dos.io_result(), 0);
  }
  dos.close(f);
  ASSERT_EQ(dos.io_result(), 0);
  EXPECT_TRUE(read("big.bin") == expected);
  struct stat st;
  ASSERT_EQ(stat("big.bin", &st), 0);
  EXPECT_LT(static_cast<std::size_t>(st.st_blocks) * 512, expected.size() + 1024 * 1024)
      << "space reserved past the end was kept";
}

TEST_F(LargeWrites, ReadingBackWaitsForTheWrites) {
  DosFile f;
  dos.assign(f, "rw.bin");
  dos.rewrite(f, 1);
  std::vector<std::uint8_t> bytes = pattern(256 * 1024, 3);
  ASSERT_EQ(dos.block_write(f, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  EXPECT_TRUE(dos.eof(f));  // at the end of what was written, not before it
  EXPECT_EQ(dos.io_result(), 0);
  dos.close(f);
  EXPECT_EQ(read("rw.bin").size(), bytes.size());
}

TEST_F(LargeWrites, AFullDiskIsReportedByALaterWriteOrTheClose) {
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 500 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);

  DosFile f;
  dos.assign(f, "full.bin");
  dos.rewrite(f, 1);
  int failed_at = -1;
  for (int k = 0; k < 12 && failed_at < 0; ++k) {
    std::vector<std::uint8_t> bytes = pattern(200 * 1024, k);
    dos.block_write_taking(f, bytes, static_cast<int>(bytes.size()));
    if (dos.io_result() != 0) failed_at = k;
  }
  dos.close(f);
  int at_close = dos.io_result();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(failed_at >= 0 || at_close != 0) << "a failed write went unreported";
  if (failed_at >= 0) {
    // The third write fails; the three that may wait behind it are taken.
    EXPECT_LE(failed_at, 6) << "writes went on long after the failure";
  }
}

TEST(WriteBehindFailure, StopsTheWritesAndComesBackFromTheNextCallAndTheWait) {
  std::vector<std::size_t> put;
  WriteBehind behind([&](std::span<const WriteBehind::Piece> pieces) {
    for (const WriteBehind::Piece& p : pieces) put.push_back(p.size());
    return put.size() == 2 ? 101 : 0;
  });
  std::uint8_t bytes[10] = {};
  EXPECT_EQ(behind.write(bytes, 1), 0);
  EXPECT_EQ(behind.wait(), 0);
  EXPECT_EQ(behind.write(bytes, 2), 0);  // taken; it fails on the way
  EXPECT_EQ(behind.wait(), 101);
  EXPECT_EQ(behind.write(bytes, 3), 101);
  std::vector<std::uint8_t> taken(4);
  EXPECT_EQ(behind.take(taken, 4), 101);
  EXPECT_EQ(behind.wait(), 101);
  EXPECT_EQ(put, (std::vector<std::size_t>{1, 2})) << "nothing is written after a failure";
}

}  // namespace
}  // namespace kal::test
