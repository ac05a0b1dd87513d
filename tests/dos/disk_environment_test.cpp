// Drives, directories, the environment and the command line.
#include "dos/dos_fixture.h"

namespace kal::test {
namespace {

class DiskEnvironmentTest : public DosTest {};

TEST_F(DiskEnvironmentTest, OnlyDriveCExists) {
  EXPECT_EQ(dos.current_drive(), 2);
  dos.select_disk(0);
  EXPECT_EQ(dos.current_drive(), 2);
  EXPECT_EQ(dos.current_dir(1).str(), "A:\\");
  EXPECT_EQ(dos.current_dir(0), dos.current_dir(3));
  for (int drive : {0, 3}) {
    EXPECT_GT(dos.disk_free(drive), 0);
    EXPECT_LE(dos.disk_free(drive), 2147483647);
  }
  for (int drive : {1, 2, 4, 27}) EXPECT_EQ(dos.disk_free(drive), -1) << drive;
  dos.free_space_override = [](int) { return std::int64_t{1234}; };
  EXPECT_EQ(dos.disk_free(0), 1234);
  EXPECT_EQ(dos.disk_free(4), -1);
}

TEST_F(DiskEnvironmentTest, ChangeDirectory) {
  fs::create_directories(dir_ / "My Files" / "deep");
  write("file.txt", "x");
  Str home = dos.current_dir();
  EXPECT_EQ(home, dos_dir());
  struct Case {
    std::string path;
    int result;
    std::string now_in;  // host directory afterwards, relative to the temp dir
  };
  const Case cases[] = {
      {"", 0, "."},
      {"MYFILE~1", 0, "My Files"},
      {"..", 0, ".."},
      {"my files\\DEEP", 0, "My Files/deep"},
      {"..", 0, ".."},
      {home.str(), 0, "."},
      {"..", 0, ".."},
      {"D:\\", kErrInvalidDrive, "."},
      {"A:", kErrInvalidDrive, "."},
      {"NOSUCH", kErrPathNotFound, "."},
      {"FILE.TXT", kErrPathNotFound, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dos.chdir(Str(std::string_view(c.path))), c.result);
    fs::path expected = c.now_in == "/" ? fs::path("/") : fs::weakly_canonical(dir_ / c.now_in);
    EXPECT_EQ(fs::current_path(), expected);
    if (c.result == 0) {
      EXPECT_EQ(dos.current_dir(), host_names::dos_form(fs::current_path().string()));
    }
    fs::current_path(dir_);
  }
  fs::current_path(dir_ / "My Files");
  EXPECT_EQ(dos.current_dir(), dos_dir() + Str("\\MYFILE~1"));
}

TEST_F(DiskEnvironmentTest, PathInDosForm) {
  fs::create_directory(dir_ / "My Tools");
  std::string host_path = "/usr/bin::" + (dir_ / "My Tools").string() + ":/bin";
  ScopedEnv path("PATH", host_path.c_str());
  Str expected = Str("C:\\USR\\BIN;") + dos_dir() + Str("\\MYTOOL~1;C:\\BIN");
  EXPECT_EQ(dos.getenv("PATH"), expected);
  EXPECT_EQ(dos.getenv("path"), expected);
  // A list longer than a string can hold keeps its whole entries only.
  std::string many;
  for (int i = 0; i < 40; ++i) many += "/usr/bin:";
  ScopedEnv long_path("PATH", many.c_str());
  std::string list = dos.getenv("PATH").str();
  EXPECT_LE(list.size(), 255u);
  EXPECT_EQ(list.substr(list.size() - 11), ";C:\\USR\\BIN");
  ScopedEnv none("PATH", nullptr);
  EXPECT_EQ(dos.getenv("PATH").str(), "");
}

TEST_F(DiskEnvironmentTest, Comspec) {
  {
    ScopedEnv unset("COMSPEC", nullptr);
    EXPECT_EQ(dos.getenv("COMSPEC"), Dos::kBuiltinInterpreter);
  }
  ScopedEnv set("COMSPEC", "C:\\TOOLS\\CMD.EXE");
  EXPECT_EQ(dos.getenv("COMSPEC").str(), "C:\\TOOLS\\CMD.EXE");
  ScopedEnv other("KAL_TEST_VALUE", "Grüße");
  EXPECT_EQ(dos.getenv("KAL_TEST_VALUE").str(), "Gr\x81\xE1" "e");
  EXPECT_EQ(dos.getenv("KAL_NOT_SET").str(), "");
}

TEST_F(DiskEnvironmentTest, Parameters) {
  Dos d({"kalvisto", "brief.txt", "/list"});
  EXPECT_EQ(d.param_count(), 2);
  EXPECT_EQ(d.param(1).str(), "brief.txt");
  EXPECT_EQ(d.param(2).str(), "/list");
  EXPECT_EQ(d.param(3).str(), "");
  // Parameter 0 is the running program, wherever it was started from.
  EXPECT_EQ(d.param(0), host_names::dos_form(fs::read_symlink("/proc/self/exe").string()));
  EXPECT_EQ(d.param(0).substr(0, 3).str(), "C:\\");
  // A file named outside CP437 is given by its alias, so it can be opened.
  write("日本.txt", "x");
  Dos foreign({"kalvisto", "日本.txt", "新.com"});
  EXPECT_EQ(foreign.param(1), dos_dir() + Str("\\__~1.TXT"));
  EXPECT_EQ(foreign.host_path(foreign.param(1)), (dir_ / "日本.txt").string());
  EXPECT_EQ(foreign.param(2).str(), "新.com");  // nothing there to name: as given
  Dos bare({});
  EXPECT_EQ(bare.param_count(), 0);
  EXPECT_FALSE(bare.param(0).empty());
}

// The program's own files are named as the host spells them where DOS can
// hold that spelling, so that no folder above them need be read for an
// alias; else in DOS form. Either name leads back to the file.
TEST_F(DiskEnvironmentTest, OwnFilesNamedAsTheHostSpellsThem) {
  // "C:" and the host path in CP437, "\\" for "/".
  auto spelled = [](const std::string& host) {
    std::string name = "C:" + *host_names::utf8_to_cp437(host);
    for (char& c : name)
      if (c == '/') c = '\\';
    return Str(std::string_view(name));
  };
  struct Case {
    std::string host;  // under the temporary folder
    bool spelled;      // named in the host's spelling, else in DOS form
  };
  const Case cases[] = {
      {"Tools/kalvisto.doc", true},
      {"Tools/lzexe.exe", true},
      {"Grüße/kalvisto.doc", true},      // CP437 has these letters
      {"my tools/kalvisto.doc", false},  // a blank would part a command line
      {"日本/kalvisto.doc", false},      // no CP437 spelling
      {"a*b/kalvisto.doc", false},       // a wildcard
      {"q\"uote/kalvisto.doc", false},
      {"back\\slash/kalvisto.doc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    fs::create_directories((dir_ / c.host).parent_path());
    write(c.host, "x");
    const std::string host = (dir_ / c.host).string();
    const Str name = dos.name_of_host(host);
    EXPECT_EQ(name, c.spelled ? spelled(host) : host_names::dos_form(host));
    EXPECT_EQ(dos.host_path(name), host);
  }
  // Steps are no names: such a path is named in DOS form.
  write("Tools/lzexe.exe", "x");
  EXPECT_EQ(dos.name_of_host(dir_.string() + "/Tools/../Tools/lzexe.exe"), host_names::dos_form((dir_ / "Tools/lzexe.exe").string()));
  // A spelling too long for a string is named in DOS form, which is shorter.
  std::string deep = dir_.string();
  for (int i = 0; i < 12; ++i) deep += "/a-long-folder-name-" + std::to_string(i);
  fs::create_directories(deep);
  EXPECT_EQ(dos.name_of_host(deep), host_names::dos_form(deep));
  EXPECT_EQ(dos.host_path(dos.name_of_host(deep)), deep);
  // The program's folder is named so, the running program's folder here.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(dos.program_folder(), dos.name_of_host(host_names::parent_of(self)));
  EXPECT_EQ(dos.host_path(dos.program_file()), self);
}

}  // namespace
}  // namespace kal::test
