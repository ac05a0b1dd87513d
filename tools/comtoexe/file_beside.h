#pragma once
// A companion program's output, written as a new file beside the file it
// is to become, under a unique temporary name: only a whole file is then
// renamed into place, so no other file is ever overwritten in part, and a
// failure leaves only what was there before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kal::tools {

// The temporary file's name, or "" with why set. mode: the permissions
// the new file gets (before the umask when umask_applies).
inline std::string write_beside(const std::string& dir, const std::string& tool,
                                const std::vector<std::uint8_t>& bytes, mode_t mode, bool umask_applies,
                                std::string& why) {
  std::string name = (dir.empty() ? std::string(".") : dir) + "/." + tool + "-XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return "";
  }
  if (umask_applies) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  bool ok = ::fchmod(fd, mode & 07777) == 0 || errno == EPERM;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "nothing written";
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
    why = std::strerror(errno);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(name.c_str());
    return "";
  }
  return name;
}

// A second, unique name beside it for the file at path (a hard link), or
// "" where the file system has no links.
inline std::string link_beside(const std::string& dir, const std::string& tool, const std::string& path) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string name = (dir.empty() ? std::string(".") : dir) + "/." + tool + "-" + suffix;
    if (::link(path.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return "";
  }
  return "";
}

}  // namespace kal::tools
