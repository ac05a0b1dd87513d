// The built program in plain mode, as a new user would try the step: "J"
// at the question, and the final report tells the new, smaller size.
#include <gtest/gtest.h>

#include "compression/tool_run.h"
#include "e2e/run_binary.h"

namespace kal::test {
namespace {

TEST(CompressionEndToEnd, ManualBecomesAPackedProgramUnderItsName) {
  TempDir dir{false};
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

TEST(CompressionEndToEnd, FinalReportSaysWhyNothingWasCompressed) {
  // "J" was answered, yet the pager file stays as written: the final report
  // says so in the line after its size.
  struct Case {
    const char* name;
    std::string text;
    const char* note;
    bool long_form;  // the pager file as written begins with its MZ header
  } cases[] = {
      {"empty_text", "", "Nicht komprimiert: Gepackt wäre die Datei nicht kleiner!", false},
      {"beyond_dos_memory", [] {
         std::string t;
         for (int i = 0; i < 7600; ++i) t += "x\r\n";  // 608,000 bytes of records
         return t;
       }(), "Nicht komprimiert: entpackt bräuchte die Datei mehr als 448 KB DOS-Speicher", true},
  };
  for (const Case& c : cases) {
    TempDir dir{false};
    std::ofstream(dir / "quelle.txt") << c.text;
    RunResult r = run_binary(out_dir() + "/kalvisto", {"quelle.txt", "handbuch.com"}, {"\r", "\r", "\r", "J"},
                             dir.path, out_dir() + ":/usr/bin:/bin");
    ASSERT_EQ(r.code, 0) << c.name << r.screen;
    const std::uintmax_t size = fs::file_size(dir / "HANDBUCH.COM");
    Bytes head = read_bytes(dir / "HANDBUCH.COM");
    EXPECT_EQ(head[0] == 'M', c.long_form) << c.name << ": the pager file is kept";
    std::string shown = std::to_string(size);
    if (size >= 1000) shown = shown.substr(0, shown.size() - 3) + "." + shown.substr(shown.size() - 3);
    EXPECT_NE(r.screen.find("HANDBUCH.COM ist nun " + shown + " bytes lang!\n" + c.note + "\n"), std::string::npos)
        << c.name << r.screen;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3)
        << c.name << ": the source, the pager file and the settings";
  }
}

}  // namespace
}  // namespace kal::test
