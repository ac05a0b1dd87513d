#pragma once
// A temporary directory tree that the test works in: entered on creation,
// left and removed at the end. Files get a size and a date of their own.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace kal::test {

namespace fs = std::filesystem;

class TempTree {
 public:
  TempTree() {
    std::string tmpl = (fs::temp_directory_path() / "kvXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
    old_cwd_ = fs::current_path();
    fs::current_path(path);
  }
  ~TempTree() {
    std::error_code ec;
    fs::current_path(old_cwd_, ec);
    fs::remove_all(path, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // A file of that many bytes (sparse), dated at noon local time when a
  // year is given.
  void file(const std::string& name, std::uintmax_t size = 1, int year = 0, int month = 1, int day = 1) const {
    fs::path p = path / name;
    fs::create_directories(p.parent_path());
    { std::ofstream f(p, std::ios::binary | std::ios::trunc); }
    fs::resize_file(p, size);
    if (year) {
      std::tm t{};
      t.tm_year = year - 1900;
      t.tm_mon = month - 1;
      t.tm_mday = day;
      t.tm_hour = 12;
      t.tm_isdst = -1;
      auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
      fs::last_write_time(p, std::chrono::file_clock::from_sys(when));
    }
  }
  void dir(const std::string& name) const { fs::create_directories(path / name); }

  fs::path path;

 private:
  fs::path old_cwd_;
};

}  // namespace kal::test
