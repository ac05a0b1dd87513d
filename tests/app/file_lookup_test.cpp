// Where the program finds its files: the current directory first, then
// each PATH entry; full paths in upper case with "." and ".." resolved.
#include "util/file_lookup.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/fake_pc.h"

namespace kal::test {
namespace {

// The DOS form of a host directory, as the program shows it.
std::string dos_form(const fs::path& p) {
  std::string s = "C:";
  // "/tmp/a" becomes "C:\TMP\A". The cast to unsigned char is needed because toupper is undefined
  // for negative values, which bytes above 127 may be.
  for (char c : p.string()) s += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Keeps the name beside the answer, because the name matters after a failure too: it must come
// back as it was typed.
struct Lookup {
  bool found;
  std::string result;
};

Lookup lookup(const std::string& name) {
  Str r;
  bool f = file_lookup(Str(name), r);
  return {f, r.str()};
}

TEST(FileLookup, CurrentDirectoryAndPath) {
  TempDir dir;
  // These two folders do not become the current directory, so their files can be found along PATH
  // alone.
  TempDir first(false), second(false);
  fs::create_directories(dir / "sub" / "deeper");
  dir.write("here.txt", "x");
  dir.write("sub/deeper/low.txt", "x");
  fs::create_directory(dir / "adir");
  second.write("ONLY2.TXT", "x");
  // The same name in both PATH folders: the entry that comes first has to win.
  first.write("both.txt", "1");
  second.write("both.txt", "2");
  dir.write("both2.txt", "x");
  ScopedEnv path("PATH", first.path.string() + ":" + second.path.string());
  FakePc fake;
  // Taken from the system and not from the folder's own path, so a link on the way there cannot
  // make the two differ.
  const std::string cwd = dos_form(fs::current_path());

  // A found name comes back as a full path, a refused one unchanged. A folder, a wildcard and an
  // empty name are refused even where an entry would match.
  struct Case {
    std::string name;
    bool found;
    std::string result;
  } cases[] = {
      {"here.txt", true, cwd + "\\HERE.TXT"},
      {"HERE.TXT", true, cwd + "\\HERE.TXT"},
      {".\\here.txt", true, cwd + "\\HERE.TXT"},
      {"sub\\deeper\\..\\..\\here.txt", true, cwd + "\\HERE.TXT"},
      {"sub/deeper/./low.txt", true, cwd + "\\SUB\\DEEPER\\LOW.TXT"},
      {"only2.txt", true, dos_form(second.path) + "\\ONLY2.TXT"},
      {"both.txt", true, dos_form(first.path) + "\\BOTH.TXT"},
      {"adir", false, "adir"},
      {"*.txt", false, "*.txt"},
      {"here.tx?", false, "here.tx?"},
      {"", false, ""},
      {"missing.txt", false, "missing.txt"},
      {(fs::current_path() / "here.txt").string(), true, cwd + "\\HERE.TXT"},
  };
  for (const Case& c : cases) {
    Lookup l = lookup(c.name);
    EXPECT_EQ(l.found, c.found) << c.name;
    EXPECT_EQ(l.result, c.result) << c.name;
  }
}

TEST(FileLookup, DotDotNeverGoesAboveTheRoot) {
  TempDir dir;
  dir.write("f.txt", "x");
  FakePc fake;
  std::string up;
  // One "..\" for each level up to the root; the call below adds two more, which must be swallowed
  // there. From /tmp/x the name is "..\..\..\..\tmp/x/f.txt", with both kinds of slash.
  for (auto p = fs::current_path(); p != p.root_path(); p = p.parent_path()) up += "..\\";
  Lookup l = lookup(up + "..\\..\\" + fs::current_path().relative_path().string() + "/f.txt");
  EXPECT_TRUE(l.found);
  EXPECT_EQ(l.result, dos_form(fs::current_path()) + "\\F.TXT");
}

TEST(FileLookup, PathEntriesEndingInABackslashGetNoSecondOne) {
  TempDir dir(false);
  dir.write("tool.exe", "x");
  // getenv gives PATH in DOS form; an entry with its own "\" is used as it is.
  ScopedEnv path("PATH", dir.path.string() + "/");
  FakePc fake;
  Lookup l = lookup("tool.exe");
  EXPECT_TRUE(l.found);
  // A second backslash added by the lookup would show here as a doubled one before the name.
  EXPECT_EQ(l.result, dos_form(dir.path) + "\\TOOL.EXE");
}

// The user's own file: where it was named, never along PATH or in the
// program's folder.
TEST(NamedFile, OnlyWhereItWasNamed) {
  TempDir dir;
  TempDir along(false);
  dir.write("here.txt", "x");
  fs::create_directory(dir / "adir");
  along.write("there.txt", "x");
  ScopedEnv path("PATH", along.path.string());
  FakePc fake;
  const std::string cwd = dos_form(fs::current_path());
  // "there.txt" lies in a PATH folder and is still refused by its bare name, while its full path
  // is accepted: it is the search that is left out, not the folder.
  struct {
    std::string name;
    bool found;
    std::string result;
  } cases[] = {{"here.txt", true, cwd + "\\HERE.TXT"},
               {"adir/../here.txt", true, cwd + "\\HERE.TXT"},
               {"there.txt", false, "there.txt"},
               {(along.path / "there.txt").string(), true, dos_form(along.path) + "\\THERE.TXT"},
               {"adir", false, "adir"},
               {"", false, ""}};
  for (const auto& c : cases) {
    Str r;
    EXPECT_EQ(named_file(Str(c.name), r), c.found) << c.name;
    EXPECT_EQ(r.str(), c.result) << c.name;
  }
}

// Unlike the lookup, a folder counts as existing here. "file.*" is refused although it would match
// file.txt.
TEST(FileExists, AnyEntryButNoWildcards) {
  TempDir dir;
  dir.write("file.txt", "x");
  fs::create_directory(dir / "adir");
  FakePc fake;
  struct {
    const char* name;
    bool exists;
  } cases[] = {{"file.txt", true}, {"FILE.TXT", true}, {"adir", true},     {"file.*", false},
               {"f?le.txt", false}, {"", false},        {"nothing", false}, {"adir\\..\\file.txt", true}};
  for (auto& c : cases) EXPECT_EQ(file_exists(Str(std::string_view(c.name))), c.exists) << c.name;
}

}  // namespace
}  // namespace kal::test
