#pragma once
// A fresh temporary directory as the current directory (given back after
// the test), a Dos on it, and helpers to lay out and read host files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "support/temp_dir.h"

namespace kal::test {

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& bytes) { temp_.write(name, bytes); }
  std::string read(const std::string& name) { return temp_.read(name); }
  bool exists(const std::string& name) { return temp_.exists(name); }
  // The temporary directory as the program names it.
  Str dos_dir() { return host_names::dos_form(dir_.string()); }
  static bool is_root() { return geteuid() == 0; }

  TempDir temp_;
  const fs::path dir_ = temp_.path;
  Dos dos{{"/usr/bin/kalvisto"}};
};

}  // namespace kal::test
