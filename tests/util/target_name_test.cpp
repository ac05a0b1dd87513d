// The pager file's name as DOS makes it: 8.3 for the file name, the
// folders as typed, and the names DOS cannot write refused.
#include "util/target_name.h"

#include <gtest/gtest.h>

#include "support/fake_pc.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

TEST(DosTargetName, TheFileNameIsMadeAsDosMakesIt) {
  struct {
    const char* typed;
    const char* made;  // nullptr: refused
  } cases[] = {
      {"brief", "BRIEF.COM"},
      {"brief.txt", "BRIEF.TXT"},
      {"meinbrief2024", "MEINBRIE.COM"},
      {"meinbrief2024.text", "MEINBRIE.TEX"},
      {"a.b.c", "A.B"},
      {"brief.", "BRIEF"},
      {".\\brief", ".\\BRIEF.COM"},
      {"../out/brief", "../OUT/BRIEF.COM"},
      {"/home/ann/Mein Ordner.alt/meinbrief2024", "/HOME/ANN/MEIN ORDNER.ALT/MEINBRIE.COM"},
      {"c:brief", "C:BRIEF.COM"},
      {"nul.txt.x", nullptr},
      {"", nullptr},
      {"out/", nullptr},
      {".profile", nullptr},
      {"..", nullptr},
      {"mein brief", nullptr},
      {"brief.t t", nullptr},
      {"a*", nullptr},
      {"a?b", nullptr},
      {"a\"b", nullptr},
      {"a+b", nullptr},
      {"a,b", nullptr},
      {"a;b", nullptr},
      {"a<b", nullptr},
      {"a=b", nullptr},
      {"a>b", nullptr},
      {"a[b", nullptr},
      {"a]b", nullptr},
      {"a|b", nullptr},
      {"nul", nullptr},
      {"Con.txt", nullptr},
      {"sub/prn", nullptr},
      {"aux", nullptr},
      {"com1", nullptr},
      {"COM4.X", nullptr},
      {"lpt1", nullptr},
      {"lpt3", nullptr},
      {"com5", "COM5.COM"},
      {"lpt4", "LPT4.COM"},
      {"nulla", "NULLA.COM"},
  };
  for (const auto& c : cases) {
    std::optional<Str> made = dos_target_name(Str(std::string_view(c.typed)));
    if (c.made) {
      ASSERT_TRUE(made) << c.typed;
      EXPECT_EQ(made->str(), c.made) << c.typed;
    } else {
      EXPECT_FALSE(made) << c.typed << " made " << made->str();
    }
  }
}

TEST(DosTargetName, ANameThatWouldPassTheStringsLengthIsRefused) {
  // 245 + "/" + "BRIEF" + ".COM" is 255 characters; one more would cut ".COM".
  const std::string folders(245, 'd');
  EXPECT_EQ(dos_target_name(Str(folders + "/brief"))->str(), std::string(245, 'D') + "/BRIEF.COM");
  EXPECT_FALSE(dos_target_name(Str(folders + "d/brief")));
}

TEST(TargetName, ADeviceOnTheHostIsNoTarget) {
  TempDir dir;
  FakePc fake;
  dir.write("BRIEF.TXT", "x");
  struct {
    const char* typed;
    bool taken;
  } cases[] = {{"/dev/full", false}, {"/dev/null", false}, {"/dev/fullx", true}, {"brief.txt", true},
               {"neu", true},        {"nul", false}};
  for (const auto& c : cases) EXPECT_EQ(target_name(Str(std::string_view(c.typed))).has_value(), c.taken) << c.typed;
}

}  // namespace
}  // namespace kal::test
