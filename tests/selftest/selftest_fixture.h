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
#include "support/temp_dir.h"

namespace kal::test {

namespace fs = std::filesystem;

inline void write_bytes(const fs::path& p, const std::string& bytes) { TempDir::write_file(p, bytes); }
inline std::string read_bytes(const fs::path& p) { return TempDir::read_file(p); }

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

// The PATH as it is, for putting a directory in front of it.
inline std::string path_env() {
  const char* p = std::getenv("PATH");
  return p ? p : "";
}

class TempDirTest : public ::testing::Test {
 public:
  void TearDown() override {
    fake_.reset();
    // A test may have taken the folder's rights away; the folder still goes.
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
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

  TempDir temp_;
  const fs::path dir_ = temp_.path;
  std::unique_ptr<FakePc> fake_;
};

}  // namespace kal::test
