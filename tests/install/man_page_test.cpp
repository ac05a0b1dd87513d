// The man page renders through man and through groff with every warning
// on, and says nothing on the error output while it does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace kal::test {
namespace {

const fs::path kInstalledPage = fs::path(KALVISTO_OUT_DIR).parent_path() / "installed/share/man/man1/kalvisto.1.gz";

struct Rendered {
  int status = -1;
  std::string text;      // the page as the reader sees it
  std::string warnings;  // what went to the error output
};

// Runs a command line through the shell, with the two outputs kept apart.
Rendered render(const std::string& command) {
  TempDir scratch(false);
  const fs::path err = scratch / "err.txt";
  Rendered r;
  FILE* p = ::popen((command + " 2>'" + err.string() + "'").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.text.append(buf, n);
  r.status = ::pclose(p);
  r.warnings = TempDir::read_file(err);
  return r;
}

bool on_path(const std::string& program) {
  return render("command -v " + program + " >/dev/null").status == 0;
}

TEST(ManPage, RendersWithoutAWarning) {
  if (!on_path("groff") || !on_path("man")) GTEST_SKIP() << "groff or man is not installed (scripts/deps)";
  struct Case {
    const char* how;
    std::string command;
  } cases[] = {
      {"groff", "groff -man -Tutf8 -ww -P-cbou '" KALVISTO_MAN_PAGE "'"},
      {"man", "MANWIDTH=80 man --warnings=w -l '" + kInstalledPage.string() + "'"},
  };
  for (const Case& c : cases) {
    Rendered r = render(c.command);
    EXPECT_EQ(r.status, 0) << c.how;
    EXPECT_EQ(r.warnings, "") << c.how;
    EXPECT_EQ(r.text.find("@PROJECT_VERSION@"), std::string::npos) << c.how;
    EXPECT_NE(r.text.find("kalvisto " KALVISTO_VERSION), std::string::npos) << c.how;
    for (const char* section : {"NAME", "BESCHREIBUNG", "DIE TASTEN DER PAGER-DATEI", "OHNE TERMINAL", "DATEIEN",
                                "UMGEBUNG", "RÜCKGABEWERT"})
      EXPECT_NE(r.text.find(section), std::string::npos) << c.how << ": " << section;
  }
}

}  // namespace
}  // namespace kal::test
