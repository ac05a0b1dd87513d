// The built program in plain mode, as a new user would try the step: "J"
// at the question, and the final report tells the new, smaller size.
#include <gtest/gtest.h>

#include "compression/tool_run.h"
#include "e2e/run_binary.h"

namespace kal::test {
namespace {

TEST(CompressionEndToEnd, ManualBecomesAPackedProgramUnderItsName) {
  TempDir dir;
  fs::copy_file(out_dir() + "/kalvisto.doc", dir / "quelle.txt");
  RunResult r = run_binary(out_dir() + "/kalvisto", {"quelle.txt", "handbuch.com"}, {"\r", "\r", "\r", "J"}, dir.path,
                           out_dir() + ":/usr/bin:/bin");
  ASSERT_EQ(r.code, 0) << r.screen;
  Bytes packed = read_bytes(dir / "HANDBUCH.COM");
  ASSERT_GT(packed.size(), 2u);
  EXPECT_EQ(packed[0], 'M');
  EXPECT_EQ(packed[1], 'Z');
  EXPECT_LT(packed.size() * 3, fs::file_size(dir / "quelle.txt") * 2) << "hardly packed";
  std::string size = std::to_string(packed.size());
  if (packed.size() >= 1000) size = size.substr(0, size.size() - 3) + "." + size.substr(size.size() - 3);
  EXPECT_NE(r.screen.find("HANDBUCH.COM ist nun " + size + " bytes lang!"), std::string::npos) << r.screen;
  EXPECT_FALSE(fs::exists(dir / "HANDBUCH.OLD"));
  EXPECT_FALSE(fs::exists(dir / "HANDBUCH.EXE"));
}

}  // namespace
}  // namespace kal::test
