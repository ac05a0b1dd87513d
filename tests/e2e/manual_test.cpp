// The manual beside the program says what the program writes.
#include <gtest/gtest.h>

#include "app/pager_writer.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

TEST(Manual, QuotesTheCreatorNoteThePagerFileCarries) {
  // Both in code page 437: the manual as shipped, the note as written.
  const std::string doc = TempDir::read_file(fs::path(KALVISTO_OUT_DIR) / "kalvisto.doc");
  ASSERT_FALSE(doc.empty());
  EXPECT_NE(doc.find(creator_note().str()), std::string::npos) << creator_note().str();
}

}  // namespace
}  // namespace kal::test
