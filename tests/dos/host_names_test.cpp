// DOS names on the host: case-insensitive components, aliases for names
// DOS cannot show, and aliases leading back to their files.
#include <map>

#include "dos/dos_fixture.h"

namespace kal::test {
namespace {

using host_names::cp437_to_utf8;
using host_names::dos_form;
using host_names::resolve;
using host_names::utf8_to_cp437;

TEST(Cp437Names, ConvertBothWaysAndRefuseWhatHasNoCode) {
  EXPECT_EQ(cp437_to_utf8("\x9A" "bung.txt"), "Übung.txt");
  EXPECT_EQ(utf8_to_cp437("Übung.txt"), std::optional<std::string>("\x9A" "bung.txt"));
  EXPECT_EQ(utf8_to_cp437("plain"), std::optional<std::string>("plain"));
  EXPECT_EQ(utf8_to_cp437("日本.txt"), std::nullopt);
  EXPECT_EQ(utf8_to_cp437("\xFF\xFE"), std::nullopt);  // no UTF-8 at all
  // A glyph that the screen shows for a control code is no name character.
  EXPECT_EQ(utf8_to_cp437("\u263A.txt"), std::nullopt);
}

class HostNamesTest : public DosTest {};

TEST_F(HostNamesTest, AliasesForNamesDosCannotShow) {
  const std::map<std::string, std::string> expected = {
      {"short.c", "SHORT.C"},
      {"README.TXT", "README.TXT"},            // all capitals sort first and keep the name
      {"Readme.Txt", "README~1.TXT"},          // collide when upper-cased
      {"readme.txt", "README~2.TXT"},
      {"mylongfilename.txt", "MYLONG~1.TXT"},  // too long, ordered by host name
      {"mylongfilename2.txt", "MYLONG~2.TXT"},
      {"MYLONG~3.TXT", "MYLONG~3.TXT"},        // a real name is never taken by an alias
      {"mylongfilename3.txt", "MYLONG~4.TXT"},
      {"Brief an Oma.txt", "BRIEFA~1.TXT"},    // blanks
      {".bashrc", "BASHRC~1"},
      {"日本.txt", "__~1.TXT"},                 // outside CP437
      {"Übung.txt", "\x9A" "BUNG.TXT"},        // CP437 letters are fine
      {"a+b;c.d", "A_B_C~1.D"},
  };
  for (auto& [host, dos_name] : expected) write(host, "x");
  std::map<std::string, std::string> got;
  for (auto& e : host_names::list_dir(dir_.string())) got[e.host] = e.dos;
  EXPECT_EQ(got, expected);

  // Each DOS name leads back to its own file, and the DOS form of the file
  // is the directory's DOS form with that name.
  std::string base = dos_dir().str() + "\\";
  for (auto& [host, dos_name] : expected) {
    SCOPED_TRACE(host);
    auto r = resolve(base + dos_name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.path, (dir_ / host).string());
    EXPECT_EQ(dos_form((dir_ / host).string()).str(), base + dos_name);
    EXPECT_EQ(resolve(dos_name).path, (dir_ / host).string());  // relative to the current directory
  }
}

TEST_F(HostNamesTest, ComponentsMatchWithoutRegardToCaseExactSpellingFirst) {
  for (const char* n : {"README.TXT", "Readme.Txt", "readme.txt", "Brief an Oma.txt", "notes.md"}) write(n, n);
  fs::create_directories(dir_ / "Docs" / "Old");
  write("Docs/Old/letter.txt", "l");
  struct Case {
    std::string name;
    std::string host;
  };
  const Case cases[] = {
      {"readme.txt", "readme.txt"},
      {"Readme.Txt", "Readme.Txt"},
      {"README.TXT", "README.TXT"},
      {"rEADME.tXT", "README.TXT"},  // no exact match: the one showing as README.TXT
      {"NOTES.MD", "notes.md"},
      {"BRIEF AN OMA.TXT", "Brief an Oma.txt"},  // a long name typed in capitals
      {"DOCS\\OLD\\LETTER.TXT", "Docs/Old/letter.txt"},
      {"docs/old/LETTER.txt", "Docs/Old/letter.txt"},
      {"Docs\\Old\\..\\..\\notes.md", "notes.md"},
      {".\\DOCS\\.\\OLD", "Docs/Old"},
  };
  // Each also as a full name in the host's spelling of the folders above,
  // as the program names its own files: found with one look where the
  // whole name is spelled as on the host, else walked as any other.
  std::string here;
  for (char c : dir_.string()) here += c == '/' ? '\\' : c;
  for (const Case& c : cases) {
    for (const std::string& name : {c.name, "C:" + here + "\\" + c.name}) {
      SCOPED_TRACE(name);
      auto r = resolve(name);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.path, (dir_ / c.host).string());
    }
  }
}

// One run keeps what it has read of its folders: asked again, and after
// changes from outside and its own, it finds what a fresh reading finds.
TEST_F(HostNamesTest, ARunsFoldersAnswerAsAFreshReadingDoes) {
  for (const char* n : {"README.TXT", "Readme.Txt", "readme.txt", "notes.md"}) write(n, n);
  fs::create_directories(dir_ / "Docs" / "Old");
  write("Docs/Old/letter.txt", "l");
  fs::create_directory_symlink("Docs", dir_ / "link");
  const Str dir = dos_dir();
  auto found = [&](const Str& name) {
    std::uint8_t attr;
    return dos.get_file_attr(name, attr) == 0 ? dos.host_path(name) : std::string("(none)");
  };
  auto fresh = [&](const Str& name) {
    Dos other{{"/usr/bin/kalvisto"}};
    std::uint8_t attr;
    return other.get_file_attr(name, attr) == 0 ? other.host_path(name) : std::string("(none)");
  };
  const std::vector<Str> names = {"readme.txt", "Readme.Txt", "README.TXT", "rEADME.tXT", "NOTES.MD",
                                  "DOCS\\OLD\\LETTER.TXT", "LINK\\OLD\\LETTER.TXT", "notes.md\\x", "LATER.TXT",
                                  "NEW.TXT", dir + "\\README.TXT", dir + "\\DOCS\\OLD"};
  auto all_as_fresh = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int pass = 0; pass < 2; ++pass)  // the second pass answers from what the first read
      for (const Str& n : names) EXPECT_EQ(found(n), fresh(n)) << n.str() << " pass " << pass;
  };
  all_as_fresh("as laid out");
  EXPECT_EQ(found("rEADME.tXT"), (dir_ / "README.TXT").string());
  EXPECT_EQ(found("LATER.TXT"), "(none)");

  // From outside, while the folders are known.
  write("later.txt", "x");
  fs::remove(dir_ / "README.TXT");
  fs::remove(dir_ / "Docs" / "Old" / "letter.txt");
  all_as_fresh("changed from outside");
  EXPECT_EQ(found("LATER.TXT"), (dir_ / "later.txt").string());

  // The program's own file, found under any spelling.
  DosFile f;
  dos.bind(f, "New.txt");
  dos.create(f, 1);
  dos.close(f);
  ASSERT_EQ(dos.io_result(), 0);
  all_as_fresh("after the program made a file");
  EXPECT_EQ(found("NEW.TXT"), (dir_ / "New.txt").string());
}

TEST_F(HostNamesTest, AbsoluteNamesDrivesAndWhatIsMissing) {
  write("data.txt", "d");
  std::string host = (dir_ / "data.txt").string();
  std::string up;
  for (char c : host) up += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string name;
    int status;
    std::string path;
  };
  const Case cases[] = {
      {host, 0, host},                                   // a Linux path as typed
      {"C:" + up, 0, host},                              // the same in DOS form
      {"c:" + host, 0, host},
      {"C:data.txt", 0, host},                           // drive-relative
      {"D:\\data.txt", 3, ""},                           // there is no drive D:
      {"New File.TXT", 2, (dir_ / "New File.TXT").string()},  // kept as spelled, for creating
      {"nodir\\x.txt", 3, ""},
      {"data.txt\\x", 3, ""},                            // a file is no directory
      {"C:\\..\\..", 0, "/"},                            // never above the root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve(c.name);
    EXPECT_EQ(r.status, c.status);
    if (!c.path.empty()) {
      EXPECT_EQ(r.path, c.path);
    }
  }
  EXPECT_EQ(dos_form("/").str(), "C:\\");
  EXPECT_EQ(dos.host_path("C:\\"), "/");
  EXPECT_EQ(dos.dos_path(host), dos_dir() + Str("\\DATA.TXT"));
}

}  // namespace
}  // namespace kal::test
