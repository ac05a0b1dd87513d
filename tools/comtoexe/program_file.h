#pragma once
// Reading the whole program file a companion program is given, with the
// reasons it may fail told apart, so each tool can name them in its own
// words.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kal::tools {

struct ProgramFile {
  enum Status { kRead, kMissing, kNoFile, kUnreadable } status = kMissing;
  std::vector<std::uint8_t> bytes;
  std::string why;  // the system's reason when kUnreadable, if it gave one
  mode_t mode = 0;  // permission bits, for a file written in its place
};

// Devices, FIFOs and folders are no program files: they are never opened.
inline ProgramFile read_program_file(const std::string& host) {
  ProgramFile f;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return f;
  f.mode = st.st_mode & 07777;
  if (!S_ISREG(st.st_mode)) {
    f.status = ProgramFile::kNoFile;
    return f;
  }
  f.status = ProgramFile::kUnreadable;
  std::ifstream in(host, std::ios::binary);
  if (!in) {
    f.why = std::strerror(errno);
    return f;
  }
  f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    f.bytes.clear();
    return f;
  }
  f.status = ProgramFile::kRead;
  return f;
}

}  // namespace kal::tools
