// A big folder of mixed names: the aliases a search shows are the ones of
// the slow rule below, which tries every number against every name taken so
// far; each leads back to its file; and what the program itself creates,
// renames or erases there shows as a fresh reading of the folder shows it.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "dos/dos_fixture.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace kal::test {
namespace {

// ---- the rule the aliases have always followed, the slow way
//
// Written from what DOS does, not from the program's code, so that a fault
// there shows: a name is turned into code page 437 one character at a time,
// upper-cased the DOS way and held against the characters DOS allows; the
// alias is its base name, cut to make room for "~" and a number, and its
// extension; the lowest number not yet taken wins.

// The name's characters as code page 437 codes: ASCII as itself, every
// other character at the code from 128 up that shows it, "no code" for
// one the code page lacks and for each byte that is no UTF-8.
std::vector<std::optional<unsigned char>> cp437_characters(std::string_view utf8) {
  std::vector<std::optional<unsigned char>> out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto [u, n] = next_utf8(utf8, i);
    if (n == 0) {
      out.push_back(std::nullopt);
      ++i;
      continue;
    }
    i += n;
    if (u < 0x80) {
      out.push_back(static_cast<unsigned char>(u));
      continue;
    }
    std::optional<unsigned char> code;
    for (int c = 0x80; c <= 0xFF; ++c)
      if (kCp437ToUnicode[static_cast<std::size_t>(c)] == u) code = static_cast<unsigned char>(c);
    out.push_back(code);
  }
  return out;
}

// Upper case the DOS way: a letter becomes its capital where code page 437
// has one. Latin-1's small letters stand 0x20 above their capitals (÷ is
// no letter).
unsigned char dos_capital(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c < 0x80) return c;
  const char32_t u = kCp437ToUnicode[c];
  if (u < 0xE0 || u > 0xFE || u == 0xF7) return c;
  for (int k = 0x80; k <= 0xFF; ++k)
    if (kCp437ToUnicode[static_cast<std::size_t>(k)] == u - 0x20) return static_cast<unsigned char>(k);
  return c;
}

// DOS allows in a name the letters, the digits, the codes from 128 up and
// these marks.
bool dos_allows(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80 ||
         std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A name that stays as it is (upper-cased): 1 to 8 characters DOS allows,
// then perhaps a dot and 1 to 3 more; every character in code page 437.
std::optional<std::string> kept_name(const std::string& host) {
  std::string name;
  for (auto c : cp437_characters(host)) {
    if (!c) return std::nullopt;
    name += static_cast<char>(dos_capital(*c));
  }
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto allowed = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return dos_allows(static_cast<unsigned char>(c)); });
  };
  if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string::npos && ext.empty())) return std::nullopt;
  if (!allowed(base) || !allowed(ext)) return std::nullopt;
  return name;
}

// One part of an alias: blanks and dots left out, every character that DOS
// does not allow (or that has no code) as "_", upper case, at most max.
std::string alias_part(const std::vector<std::optional<unsigned char>>& chars, std::size_t max) {
  std::string out;
  for (auto c : chars) {
    if (c == ' ' || c == '.') continue;
    out += c && dos_allows(*c) ? static_cast<char>(dos_capital(*c)) : '_';
  }
  return out.substr(0, max);
}

std::string slow_alias(const std::string& host, const std::set<std::string>& taken) {
  auto chars = cp437_characters(host);
  // Dots in front are no part of the name; the last dot of the rest
  // begins the extension.
  auto first = std::find_if(chars.begin(), chars.end(), [](auto c) { return c != '.'; });
  chars.erase(chars.begin(), first);
  auto last_dot = std::find(chars.rbegin(), chars.rend(), std::optional<unsigned char>('.'));
  std::vector<std::optional<unsigned char>> base_chars = chars, ext_chars;
  if (last_dot != chars.rend()) {
    const auto at = static_cast<std::size_t>(chars.rend() - last_dot - 1);
    base_chars.assign(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(at));
    ext_chars.assign(chars.begin() + static_cast<std::ptrdiff_t>(at) + 1, chars.end());
  }
  std::string base = alias_part(base_chars, 8);
  const std::string ext = alias_part(ext_chars, 3);
  if (base.empty()) base = "_";
  for (int n = 1;; ++n) {
    std::string suffix = "~" + std::to_string(n);
    std::string name = base.substr(0, 8 - suffix.size()) + suffix + (ext.empty() ? "" : "." + ext);
    if (!taken.count(name)) return name;
  }
}

// Host name and DOS name, in the order of the host names.
std::vector<std::pair<std::string, std::string>> slow_aliases(std::vector<std::string> hosts) {
  std::sort(hosts.begin(), hosts.end());
  std::vector<std::pair<std::string, std::string>> out;
  std::set<std::string> taken;
  // Every name that stays as it is is taken before any alias is given;
  // of several spellings of one, the first in order keeps it.
  for (const std::string& h : hosts) {
    auto kept = kept_name(h);
    out.emplace_back(h, kept && taken.insert(*kept).second ? *kept : "");
  }
  for (auto& [h, dos] : out) {
    if (dos.empty()) taken.insert(dos = slow_alias(h, taken));
  }
  return out;
}

// ---- the folder

// Every kind of name that gets an alias, and the numbers where aliases
// grow a digit and lose a letter of their base.
std::vector<std::string> mixed_names() {
  std::vector<std::string> n;
  auto add = [&](const std::string& stem, int count, const std::string& tail) {
    for (int i = 1; i <= count; ++i) n.push_back(stem + std::to_string(i) + tail);
  };
  add("file_with_long_name_", 1100, ".txt");  // ~9 to ~10, ~99 to ~100, ~999 to ~1000
  add("file_with_long_name_", 120, "");       // the same base without an extension
  add("file with long name ", 15, ".txt");    // blanks dropped: the same base again
  // Bases that part in their sixth letter share the shorter base of ~10.
  add("abcdex_long_", 14, ".dat");
  add("abcdey_long_", 14, ".dat");
  add("abcde", 4, "_kurz.dat");
  // Bases shorter than six characters.
  add("ab.text_", 12, "");  // base AB, extension TEX
  for (std::size_t k = 1; k <= 11; ++k) n.push_back("x" + std::string(k, ' ') + "y");  // base XY
  add("...", 3, "");        // dots first: the base is what follows
  for (std::size_t k = 1; k <= 3; ++k) {  // A~1.BC and AB~1.C: the same letters, not the same alias
    n.push_back("a" + std::string(k, ' ') + ".bc");
    n.push_back("ab" + std::string(k, ' ') + ".c");
  }
  add(".bashrc_", 11, "");
  // Dots inside the base, and the marks DOS allows and refuses.
  for (const char* s : {"archiv.2024.tar.gz", "archiv.2024.tar.bz2", "v1.2.3", "Preis+Rabatt (neu).txt",
                        "a;b=c[1]{x}.txt", "50% & mehr!.txt", "c++.h", "#1-@home.^_^"})
    n.push_back(s);
  // Outside CP437, and bytes that are no UTF-8.
  add("\xE6\x97\xA5\xE6\x9C\xAC_", 12, ".txt");
  add("\xFF\xFE", 3, ".bin");
  add("\xC3\x9C" "bungsaufgabe_", 12, ".doc");  // Ü has a code and stays
  // Valid 8.3 names that are equal when upper-cased: the first in order
  // keeps its name, the others get aliases. All 32 spellings of "notes".
  for (int mask = 0; mask < 32; ++mask) {
    std::string s = "notes";
    for (int k = 0; k < 5; ++k)
      if (mask & (1 << k)) s[static_cast<std::size_t>(k)] = static_cast<char>(s[static_cast<std::size_t>(k)] - 32);
    n.push_back(s);
  }
  for (const char* s :
       {"README.TXT", "Readme.txt", "readme.txt", "ReadMe.Txt", "a.b", "A.B", "\xC3\xBC.x", "\xC3\x9C.X"})
    n.push_back(s);
  // Real names that look like aliases take their numbers first.
  for (const char* s : {"FILE_W~5.TXT", "file_w~7.txt", "FILE_~42.TXT", "FILE~123.TXT", "FIL~1001.TXT", "NOTES~3",
                        "ABCDE~11.DAT", "AB~2.TEX"})
    n.push_back(s);
  return n;
}

class BigFolderTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    names_ = mixed_names();
    for (const std::string& n : names_) temp_.file(n, 0);
  }
  // Names a search of "*.*" shows, in its order.
  static std::vector<std::string> search(Dos& d) {
    std::vector<std::string> out;
    SearchRec r;
    for (int rc = d.find_first("*.*", kAttrAny, r); rc == 0; rc = d.find_next(r))
      if (r.name != Str(".") && r.name != Str("..")) out.push_back(r.name.str());
    return out;
  }
  static std::vector<std::string> dos_names(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.second);
    return out;
  }
  std::vector<std::string> names_;
};

TEST_F(BigFolderTest, AliasesAreThoseOfTheSlowRuleAndLeadBack) {
  const auto expected = slow_aliases(names_);
  EXPECT_EQ(search(dos), dos_names(expected));
  std::vector<std::pair<std::string, std::string>> listed;
  for (const auto& e : host_names::list_dir(dir_.string())) listed.emplace_back(e.host, e.dos);
  EXPECT_EQ(listed, expected);

  // The folder shows the rule at work: the numbers that grow a digit and
  // cost the base a letter, and the spellings of one 8.3 name.
  const std::vector<std::string> all = dos_names(expected);
  const std::set<std::string> shown(all.begin(), all.end());
  for (const char* n : {"FILE_W~9.TXT", "FILE_~10.TXT", "FILE_~99.TXT", "FILE~100.TXT", "FIL~1000.TXT", "FILE_~10",
                        "ABCDEY~9.DAT", "ABCDE~10.DAT", "XY~10", "AB~12.TEX", "BASHRC~1", "NOTES~31", "A~3.BC",
                        "AB~3.C"})
    EXPECT_TRUE(shown.count(n)) << n;
  std::map<std::string, std::string> dos_of(expected.begin(), expected.end());
  EXPECT_EQ(dos_of["NOTES"], "NOTES");  // capitals sort first and keep the name
  EXPECT_EQ(dos_of["NOTEs"], "NOTES~1");
  EXPECT_EQ(dos_of["NOTes"], "NOTES~4");  // a real NOTES~3 has ~3

  std::string base = dos_dir().str() + "\\";
  for (const auto& [host, dos_name] : expected) {
    SCOPED_TRACE(host);
    ASSERT_EQ(dos.host_path(Str(std::string_view(dos_name))), (dir_ / host).string());
    ASSERT_EQ(dos.dos_path((dir_ / host).string()).str(), base + dos_name);
  }
}

// Names are made as far as they are asked for: whatever is asked first,
// the folder shows the same names in the same order.
TEST_F(BigFolderTest, NamesDoNotDependOnWhatIsAskedFirst) {
  const auto expected = slow_aliases(names_);
  const std::vector<std::string> all = dos_names(expected);
  const auto& [late_host, late_dos] = expected[expected.size() * 3 / 4];  // an alias late in the order
  const Str alias{std::string_view(late_dos)};
  const std::string host = (dir_ / late_host).string();
  struct Case {
    const char* what;
    std::size_t after;  // names a search shows before the question
    std::function<void(Dos&)> ask;
  };
  const Case cases[] = {
      {"the DOS form of a name late in the order", 0,
       [&](Dos& d) { EXPECT_EQ(d.dos_path(host).str(), dos_dir().str() + "\\" + late_dos); }},
      {"an alias", 0, [&](Dos& d) { EXPECT_EQ(d.host_path(alias), host); }},
      {"an alias while a search is under way", 100, [&](Dos& d) { EXPECT_EQ(d.host_path(alias), host); }},
      {"a spelling of an 8.3 name while a search is under way", 100,
       [&](Dos& d) { EXPECT_EQ(d.host_path("readme.TXT"), (dir_ / "README.TXT").string()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dos d{{"/usr/bin/kalvisto"}};
    std::vector<std::string> shown;
    SearchRec r;
    int rc = d.find_first("*.*", kAttrAny, r);
    if (c.after == 0) c.ask(d);
    for (; rc == 0; rc = d.find_next(r)) {
      if (r.name == Str(".") || r.name == Str("..")) continue;
      shown.push_back(r.name.str());
      if (shown.size() == c.after) c.ask(d);
    }
    EXPECT_EQ(shown, all);
  }
}

// A search keeps the names it began with, whatever happens to the folder
// while it goes on; an entry gone by the time the search reaches it is
// passed over.
TEST_F(BigFolderTest, ASearchUnderWayGoesOnOverTheNamesItBeganWith) {
  std::vector<std::string> all = dos_names(slow_aliases(names_));
  SearchRec r;
  std::vector<std::string> shown;
  for (int rc = dos.find_first("*.*", kAttrAny, r); rc == 0; rc = dos.find_next(r)) {
    if (r.name == Str(".") || r.name == Str("..")) continue;
    shown.push_back(r.name.str());
    if (shown.size() != 50) continue;
    DosFile f;
    dos.bind(f, "ZZ NEU.TXT");
    dos.create(f, 1);
    dos.close(f);
    dos.bind(f, Str(std::string_view(all[60])));
    dos.erase(f);
    ASSERT_EQ(dos.io_result(), 0);
    dos.forget_folders();
    search(dos);  // the folder read and named anew
  }
  all.erase(all.begin() + 60);
  EXPECT_EQ(shown, all);
}

TEST_F(BigFolderTest, TheProgramsOwnChangesShowAsAFreshReadingShowsThem) {
  search(dos);  // the folder is known from here on
  struct Step {
    const char* what;
    std::function<void(Dos&)> act;
  };
  auto created = [](const char* name) {
    return [name](Dos& d) {
      DosFile f;
      d.bind(f, Str(name));
      d.create(f, 1);
      d.close(f);
    };
  };
  auto renamed = [](const char* from, const char* to) {
    return [from, to](Dos& d) {
      DosFile f;
      d.bind(f, Str(from));
      d.rename(f, Str(to));
    };
  };
  const Step steps[] = {
      // Sorts before the others of its base and takes ~1 from them.
      {"create a long name", created("File_with_long_name_0.txt")},
      {"create a short name", created("NEU.TXT")},
      {"truncate a file there", created("NOTES")},
      {"erase the holder of ~3", [](Dos& d) {
         DosFile f;
         d.bind(f, "FILE_W~3.TXT");
         d.erase(f);
       }},
      {"rename a long name to a short one", renamed("FILE_W~4.TXT", "VIER.TXT")},
      {"rename a short name to a long one", renamed("NEU.TXT", "neu mit langem Namen.txt")},
      {"rename to another letter case", renamed("README.TXT", "ReadMe.TXT")},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(dos);
    ASSERT_EQ(dos.io_result(), 0);
    Dos fresh{{"/usr/bin/kalvisto"}};
    const auto now = search(fresh);
    EXPECT_EQ(search(dos), now);
    std::vector<std::string> hosts;
    for (const auto& e : fs::directory_iterator(dir_)) hosts.push_back(e.path().filename().string());
    EXPECT_EQ(now, dos_names(slow_aliases(hosts)));
  }
}

}  // namespace
}  // namespace kal::test
