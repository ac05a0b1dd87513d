#pragma once
// Reading the whole program file a companion program is given, with the
// reasons it may fail told apart, so each tool can name them in its own
// words. The size is looked at before a byte is read: a file too large for
// the tool is refused without taking its size in memory.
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
  enum Status { kRead, kMissing, kNoFile, kUnreadable, kTooLarge } status = kMissing;
  std::vector<std::uint8_t> bytes;
  std::uintmax_t size = 0;  // as the file system tells it
  std::string why;          // the system's reason when kUnreadable, if it gave one
  mode_t mode = 0;          // permission bits, for a file written in its place
};

// Devices, FIFOs and folders are no program files: they are never opened.
// A file longer than max_size is not read (kTooLarge).
inline ProgramFile read_program_file(const std::string& host, std::uintmax_t max_size) {
  ProgramFile f;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return f;
  f.mode = st.st_mode & 07777;
  if (!S_ISREG(st.st_mode)) {
    f.status = ProgramFile::kNoFile;
    return f;
  }
  f.size = static_cast<std::uintmax_t>(st.st_size);
  if (f.size > max_size) {
    f.status = ProgramFile::kTooLarge;
    return f;
  }
  f.status = ProgramFile::kUnreadable;
  std::ifstream in(host, std::ios::binary);
  if (!in) {
    f.why = std::strerror(errno);
    return f;
  }
  // A file that has grown since it was looked at is refused as well, once
  // its bytes pass the limit, so memory stays bounded all the same.
  f.bytes.reserve(static_cast<std::size_t>(f.size));
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    f.bytes.insert(f.bytes.end(), buf, buf + in.gcount());
    if (f.bytes.size() > max_size) {
      f.bytes.clear();
      f.size = max_size + 1;
      f.status = ProgramFile::kTooLarge;
      return f;
    }
  }
  if (in.bad()) {
    f.bytes.clear();
    return f;
  }
  f.size = f.bytes.size();
  f.status = ProgramFile::kRead;
  return f;
}

}  // namespace kal::tools
