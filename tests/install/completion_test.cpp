// The bash completion as installed: what a Tab after each kind of word
// offers, run by bash itself on the installed file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

const fs::path kCompletion =
    fs::path(KALVISTO_OUT_DIR).parent_path() / "installed/share/bash-completion/completions/kalvisto";

// The words as bash hands them over (it splits "--output=x" at the "="),
// the last one the word under the cursor; the offers, one a line.
std::string offers(const std::vector<std::string>& words, const fs::path& cwd) {
  std::string script = "source '" + kCompletion.string() + "'\nCOMP_WORDS=(";
  for (const std::string& w : words) script += " '" + w + "'";
  script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
            "\n_kalvisto 2>/dev/null\nprintf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
  ProcessRun run;
  run.program = "/bin/bash";
  run.args = {"-c", script};
  run.cwd = cwd;
  run.env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  return run_process(run).output;
}

TEST(Completion, OffersTheOptionsAndTheirValues) {
  ASSERT_TRUE(fs::exists(kCompletion));
  TempDir work(false);
  work.write("brief.txt", "x");
  work.write("bild.png", "x");
  work.dir("briefe");
  struct Case {
    std::vector<std::string> words;
    std::string offers;
  } cases[] = {
      {{"kalvisto", "--ou"}, "--output=\n"},
      {{"kalvisto", "--no"}, "--no-clobber\n"},
      {{"kalvisto", "-q", "--c"}, "--compress\n"},
      {{"kalvisto", "-t", "gel"}, "gelb/\n"},
      {{"kalvisto", "-s", "hellg"}, "hellgrau/\nhellgrün/\n"},
      {{"kalvisto", "--text-colour", "=", "yellow/b"}, "yellow/black\nyellow/blau\nyellow/blue\nyellow/braun\nyellow/brown\n"},
      {{"kalvisto", "-m", "2"}, "2\n20\n"},
      {{"kalvisto", "--encoding", "=", "w"}, "windows-1252\n"},
      {{"kalvisto", "-d", "b"}, "briefe\n"},
      {{"kalvisto", "-o", "b"}, "bild.png\nbrief.txt\nbriefe\n"},
      {{"kalvisto", "-q", "bri"}, "brief.txt\nbriefe\n"},
      {{"kalvisto", "--show", "=", "bi"}, "bild.png\n"},
      {{"kalvisto", "-x", "bild"}, "bild.png\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += " " + w;
    EXPECT_EQ(offers(c.words, work.path), c.offers) << shown;
  }
  // A dash alone lists every option.
  const std::string all = offers({"kalvisto", "-"}, work.path);
  for (const char* o : {"-o", "-d", "-m", "-t", "-s", "-c", "-e", "-n", "-q", "--output=", "--directory=",
                        "--margin=", "--text-colour=", "--status-colour=", "--compress", "--encoding=",
                        "--no-clobber", "--quiet", "-x", "--show=", "--extract=", "--list", "--help",
                        "--version"})
    EXPECT_NE(all.find(std::string(o) + "\n"), std::string::npos) << o;
}

}  // namespace
}  // namespace kal::test
