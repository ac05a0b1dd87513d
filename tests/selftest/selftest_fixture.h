#pragma once
// A fresh temporary directory as the current directory, a fake machine on
// it, and what the self-test tests need to lay out there: the program file
// "KALVISTO.EXE" (found first, before the running binary) and a checksum
// file that matches it or is made to differ.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "selftest/checksum_file.h"
#include "support/fake_pc.h"

namespace kal::test {

namespace fs = std::filesystem;

inline void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes that are not all alike, so a sum that skips or repeats a block differs.
inline std::string program_bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

inline std::uint32_t byte_sum(const std::string& s) {
  std::uint32_t sum = 0;
  for (unsigned char c : s) sum += c;
  return sum;
}

// A program text as the screen holds it: CP437 bytes.
inline std::string cp437(const Str& s) { return s.str(); }

inline std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// PATH set for one test and given back afterwards.
class PathOverride {
 public:
  explicit PathOverride(const std::string& path) {
    const char* old = std::getenv("PATH");
    had_ = old != nullptr;
    if (old) saved_ = old;
    setenv("PATH", path.c_str(), 1);
  }
  ~PathOverride() {
    if (had_)
      setenv("PATH", saved_.c_str(), 1);
    else
      unsetenv("PATH");
  }
  PathOverride(const PathOverride&) = delete;
  PathOverride& operator=(const PathOverride&) = delete;
  // The PATH as it was, for putting a directory in front of it.
  static std::string current() {
    const char* p = std::getenv("PATH");
    return p ? p : "";
  }

 private:
  bool had_ = false;
  std::string saved_;
};

class TempDirTest : public ::testing::Test {
 public:
  void SetUp() override {
    old_ = fs::current_path();
    // A valid 8.3 name, so the program names the folder without an alias:
    // aliases of long names shift as other test folders come and go.
    std::string tmpl = (fs::temp_directory_path() / "ksXXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fake_.reset();
    fs::current_path(old_);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  // The machine, made on first use so that a test can choose the arguments.
  FakePc& fake(std::vector<std::string> args = {"/usr/bin/kalvisto"},
              std::uint32_t heap_size = Heap::kDefaultSize) {
    if (!fake_) fake_ = std::make_unique<FakePc>(std::move(args), 3, heap_size);
    return *fake_;
  }

  // The program file in the current directory.
  void put_program(const std::string& bytes) { write_bytes(dir_ / "KALVISTO.EXE", bytes); }

  // Values that match the program file as the self-test will see it.
  ChecksumValues matching(const std::string& bytes) {
    SearchRec r;
    EXPECT_EQ(fake().dos.find_first("KALVISTO.EXE", kAttrAny, r), 0);
    ChecksumValues v;
    v.sum = byte_sum(bytes) + kFixedAddend;
    v.length = static_cast<std::int32_t>(bytes.size());
    v.stamp = r.utc_time;
    v.overlay_length = 0;
    return v;
  }

  void put_checksum(const ChecksumValues& v) { write_bytes(dir_ / "KALVISTO.XXX", checksum_file_text(v)); }

  // Screen rows 1 to 25 without trailing blanks.
  std::vector<std::string> screen() const {
    std::vector<std::string> rows;
    for (int y = 1; y <= Console::kRows; ++y) rows.push_back(trimmed(fake_->row(y)));
    return rows;
  }

  fs::path dir_, old_;
  std::unique_ptr<FakePc> fake_;
};

}  // namespace kal::test
