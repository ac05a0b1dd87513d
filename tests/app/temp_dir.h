#pragma once
// A temporary directory that the test works in (its name a valid 8.3 name,
// so the program shows it without an alias), files written and read as
// raw bytes, and environment variables set for one test.
#include <cstdlib>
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

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    setenv(name, value.c_str(), 1);
  }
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
