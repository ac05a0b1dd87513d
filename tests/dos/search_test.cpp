// Directory searches: DOS wildcards over 8.3 names and aliases, attribute
// masks, result codes, packed times and the 2 GB caps.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <set>

#include "dos/dos_fixture.h"

namespace kal::test {
namespace {

class SearchTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    for (const char* n : {"a.txt", "B.TXT", "readme", "long file name.text", ".hidden", "ab.c"}) write(n, "12345");
    fs::create_directory(dir_ / "sub");
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  }
  std::set<std::string> names(const std::string& pattern, std::uint8_t mask, int* first_result = nullptr) {
    std::set<std::string> out;
    SearchRec r;
    int rc = dos.find_first(Str(std::string_view(pattern)), mask, r);
    if (first_result) *first_result = rc;
    for (int guard = 0; rc == 0 && guard < 100; ++guard) {
      out.insert(r.name.str());
      rc = dos.find_next(r);
    }
    EXPECT_EQ(rc, rc == 0 ? 0 : (out.empty() ? rc : kErrNoMoreFiles));
    return out;
  }
  using Names = std::set<std::string>;
};

TEST_F(SearchTest, WildcardsAndMasks) {
  struct Case {
    std::string pattern;
    std::uint8_t mask;
    Names found;
  };
  const Names plain = {"A.TXT", "B.TXT", "README", "LONGFI~1.TEX", "AB.C"};
  Names with_dirs = plain;
  with_dirs.insert({".", "..", "SUB"});
  Names all = with_dirs;
  all.insert({"HIDDEN~1", "PIPE"});
  const Case cases[] = {
      {"*.*", 0, plain},
      {"*.*", kAttrReadOnly | kAttrArchive, plain},
      {"*.*", kAttrDirectory, with_dirs},
      {"*.*", kAttrHidden, [&] { Names n = plain; n.insert("HIDDEN~1"); return n; }()},
      {"*.*", kAttrSystem, [&] { Names n = plain; n.insert("PIPE"); return n; }()},
      {"*.*", kAttrAny, all},
      {"*.TXT", kAttrAny, {"A.TXT", "B.TXT"}},
      {"?.txt", 0, {"A.TXT", "B.TXT"}},
      {"*", kAttrAny, {"README", "SUB", "PIPE", "HIDDEN~1", ".", ".."}},  // no extension
      {"A*", 0, {}},
      {"A*.*", 0, {"A.TXT", "AB.C"}},
      {"AB?.*", 0, {"AB.C"}},  // "?" also matches the blank after a short name
      {"*.TEX", 0, {"LONGFI~1.TEX"}},
      {"LONGFI~1.TEX", 0, {"LONGFI~1.TEX"}},
      {"long file name.text", 0, {"LONGFI~1.TEX"}},  // a long name without wildcards
      {"SUB", kAttrDirectory, {"SUB"}},
      {"SUB", 0, {}},
      {"*.*", kAttrVolume, {}},  // a host has no volume label
      {dos_dir().str() + "\\*.C", 0, {"AB.C"}},
      {"sub\\*.*", kAttrAny, {".", ".."}},
      {"C:\\*.*", kAttrDirectory, {"TMP"}},  // checked below only for what must be there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " mask " + std::to_string(c.mask));
    Names got = names(c.pattern, c.mask);
    if (c.pattern == "C:\\*.*") {
      EXPECT_FALSE(got.count(".")) << "the root has no . entry";
      continue;
    }
    EXPECT_EQ(got, c.found);
  }
}

TEST_F(SearchTest, ResultCodes) {
  SearchRec r;
  EXPECT_EQ(dos.find_first("*.XYZ", kAttrAny, r), kErrNoMoreFiles);
  EXPECT_EQ(dos.find_first("NOSUCH.TXT", kAttrAny, r), kErrFileNotFound);
  EXPECT_EQ(dos.find_first("NODIR\\*.*", kAttrAny, r), kErrPathNotFound);
  EXPECT_EQ(dos.find_first("D:\\*.*", kAttrAny, r), kErrPathNotFound);
  EXPECT_EQ(dos.find_first("A.TXT\\*.*", kAttrAny, r), kErrPathNotFound);
  ASSERT_EQ(dos.find_first("A.TXT", kAttrAny, r), 0);
  EXPECT_EQ(r.size, 5);
  EXPECT_EQ(r.attr, 0);
  EXPECT_EQ(dos.find_next(r), kErrNoMoreFiles);
  EXPECT_EQ(dos.find_next(r), kErrNoMoreFiles);
  SearchRec never;
  EXPECT_EQ(dos.find_next(never), kErrNoMoreFiles);
}

TEST_F(SearchTest, Attributes) {
  struct Case {
    const char* name;
    int result;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {"A.TXT", 0, 0},
      {"SUB", 0, kAttrDirectory},
      {"PIPE", 0, kAttrSystem},
      {".hidden", 0, kAttrHidden},
      {"/dev/null", 0, kAttrSystem},
      {"MISSING", kErrFileNotFound, 0},
      {"NODIR\\X", kErrPathNotFound, 0},
      {"*.TXT", kErrFileNotFound, 0},  // never a wildcard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t attr = 0xFF;
    EXPECT_EQ(dos.get_file_attr(Str(std::string_view(c.name)), attr), c.result);
    EXPECT_EQ(attr, c.attr);
  }
}

TEST_F(SearchTest, TimesArePackedInLocalTime) {
  auto stamp_of = [&](std::tm tm) {
    tm.tm_isdst = -1;
    timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, (dir_ / "a.txt").c_str(), times, 0), 0);
    SearchRec r;
    EXPECT_EQ(dos.find_first("A.TXT", 0, r), 0);
    return r.time;
  };
  std::tm t{};
  t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = 15, t.tm_hour = 13, t.tm_min = 45, t.tm_sec = 31;
  EXPECT_EQ(stamp_of(t), (44u << 9 | 3u << 5 | 15u) << 16 | (13u << 11 | 45u << 5 | 15u));
  t.tm_year = 1975 - 1900;  // before DOS time began: its first day
  EXPECT_EQ(stamp_of(t), (1u << 5 | 1u) << 16);
}

TEST_F(SearchTest, SizesAreCappedLikeADosDrive) {
  int fd = ::open((dir_ / "huge.img").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 3LL * 1024 * 1024 * 1024), 0);  // sparse: takes no room
  ::close(fd);
  SearchRec r;
  ASSERT_EQ(dos.find_first("HUGE.IMG", 0, r), 0);
  EXPECT_EQ(r.size, 2147483647);
  EXPECT_LE(dos.disk_free(0), 2147483647);
}

}  // namespace
}  // namespace kal::test
