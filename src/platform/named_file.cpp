#include "platform/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kal {

NamedFile read_named_file(const std::string& name, std::vector<std::uint8_t>& bytes) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? NamedFile::missing : NamedFile::unreadable;
  if (S_ISDIR(st.st_mode)) return NamedFile::folder;
  if (!S_ISREG(st.st_mode)) return NamedFile::not_a_file;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NamedFile::unreadable;
  // The size it has now that it is open; a file replaced since the look
  // above is checked again.
  NamedFile result = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? NamedFile::read : NamedFile::unreadable;
  if (result == NamedFile::read) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
      } else if (n == 0) {
        break;  // cut short while it was read
      } else if (errno != EINTR) {
        result = NamedFile::unreadable;
        break;
      }
    }
    bytes.resize(got);
  }
  ::close(fd);
  return result;
}

}  // namespace kal
