#pragma once
// The one temporary directory of the tests: entered by default (and left
// again), its name a valid 8.3 name so the program shows it without an
// alias; files written and read as raw bytes, or made of a size and a
// date; and environment variables set for one test.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace kal::test {

namespace fs = std::filesystem;

class TempDir {
 public:
  explicit TempDir(bool enter = true) {
    std::string tmpl = (fs::temp_directory_path() / "kvXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path = fs::path(tmpl);
    if (enter) {
      old_cwd_ = fs::current_path();
      fs::current_path(path);
    }
  }
  ~TempDir() {
    std::error_code ec;
    if (old_cwd_) fs::current_path(*old_cwd_, ec);
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  fs::path operator/(const std::string& name) const { return path / name; }
  void write(const std::string& name, const std::string& bytes) const { write_file(path / name, bytes); }
  std::string read(const std::string& name) const { return read_file(path / name); }
  bool exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path / name, ec));
  }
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

  static void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  static std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  fs::path path;

 private:
  std::optional<fs::path> old_cwd_;
};

// An environment variable set (or, with nullptr, unset) for one test and
// restored afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The pager stub as kalvisto.ovl keeps it: every byte inverted.
inline std::string inverted(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(~static_cast<unsigned char>(c));
  return r;
}

}  // namespace kal::test
