// The disk-space stop, run in-process on the fake machine: the disk is
// made to report exactly as much room as the test wants.
#include <gtest/gtest.h>

#include "app/main_flow.h"
#include "support/temp_dir.h"
#include "support/fake_pc.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;

class DiskSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    // The self-test finds the program as KALVISTO.EXE in the current
    // directory; the copy keeps the date stamp the checksum file holds.
    fs::copy_file(kOut / "kalvisto", work / "KALVISTO.EXE");
    fs::last_write_time(work / "KALVISTO.EXE", fs::last_write_time(kOut / "kalvisto"));
    work.write("SRC.TXT", std::string(1000, 'x') + "\r\n");
  }
  TempDir work;
  ScopedEnv path{"PATH", kOut.string()};
};

TEST_F(DiskSpace, OneByteTooFewStopsWithCode2) {
  FakePc fake({(kOut / "kalvisto").string(), "src.txt", "out.com"});
  fake.dos.free_space_override = [](int) -> std::int64_t { return 2 * 1002 + 4000 - 1; };
  fake.keys.type("\r\r\r");
  EXPECT_EQ(fake.run([] { run_program(); }), 2);
  std::string screen = fake.screen();
  EXPECT_NE(screen.find(" sind nur 6.003 Bytes frei!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Auf Laufwerk C:\\"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Brauche jedoch mindestens 6.004 Bytes freier Speicherplatz!"), std::string::npos) << screen;
  EXPECT_EQ(fake.speaker.bells, 1);
  EXPECT_FALSE(fs::exists(work / "OUT.COM"));
  EXPECT_FALSE(fs::exists(work / "KALVISTO.CFG"));
}

TEST_F(DiskSpace, ExactlyEnoughPasses) {
  FakePc fake({(kOut / "kalvisto").string(), "src.txt", "out.com"});
  fake.dos.free_space_override = [](int) -> std::int64_t { return 2 * 1002 + 4000; };
  fake.keys.type("\r\r\rN");
  EXPECT_EQ(fake.run([] { run_program(); }), 0) << fake.screen();
  EXPECT_TRUE(fs::exists(work / "OUT.COM"));
}

TEST_F(DiskSpace, AHugeSourceNeverWrapsToASmallNeed) {
  // 2 x 1.1 GB + 4000 passes 2^31: in 32 bits it would turn negative.
  {
    std::ofstream f(work / "BIG.TXT", std::ios::binary);
    f.seekp(1'100'000'000);
    f.put('x');
  }
  FakePc fake({(kOut / "kalvisto").string(), "big.txt", "out.com"});
  fake.dos.free_space_override = [](int) -> std::int64_t { return 2'000'000'000; };
  EXPECT_EQ(fake.run([] { run_program(); }), 2) << fake.screen();
  EXPECT_NE(fake.screen().find("Brauche jedoch mindestens 2.200.004.002 Bytes"), std::string::npos)
      << fake.screen();
}

}  // namespace
}  // namespace kal::test
