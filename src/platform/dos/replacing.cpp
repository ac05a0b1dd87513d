// New files that replace old ones in one step: written beside the old
// file (an unnamed file where the file system has them, else under a
// unique temporary name) and renamed over it only when whole, so the old
// file stays until the new one is complete, and a failure or a signal
// leaves nothing of the new one.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/file_impl.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/names.h"
#include "platform/temporaries.h"
#include "platform/terminal/signals.h"

namespace kal {

using dos_errors::from_errno;
using dos_errors::Op;

namespace {

// Hex digits, random enough that two runs at once pick different names.
std::string random_hex(int digits) {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    unsigned long long v = static_cast<unsigned long long>(t.tv_nsec) ^
                           (static_cast<unsigned long long>(getpid()) << 32) ^ static_cast<unsigned long long>(t.tv_sec);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v >> 8 | v << 56;
    }
  }
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < digits; ++i) s += hex[(bytes[i / 2] >> (i % 2 ? 0 : 4)) & 15];
  return s;
}

// A temporary name in dir, hidden from the user's listings.
std::string temp_name(const std::string& dir) { return host_names::join(dir, ".kalvisto-" + random_hex(12)); }

// The file a host path leads to, links followed; for a link that leads
// nowhere, the place it points to.
std::string final_path(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string link(4096, '\0');
    ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return p;
    link.resize(static_cast<std::size_t>(n));
    p = link[0] == '/' ? link : host_names::join(host_names::parent_of(p), link);
  }
  return p;  // a loop of links: opening it fails as the host says
}

mode_t current_umask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The old file's owner and permissions for the new one, as far as the
// user may give them.
void keep_owner_and_mode(int fd, const struct stat& old) {
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    int ignored = fchown(fd, old.st_uid, old.st_gid);
    (void)ignored;
  }
  fchmod(fd, old.st_mode & 07777);
}

// Opens a new file under a unique temporary name in dir. The name is
// entered into what the run knows of dir, as every change the program
// makes there is, so that the rename after it need not have the folder
// read anew.
int open_named_temp(host_names::Folders& folders, const std::string& dir, std::string& name, int& fd) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = temp_name(dir);
    host::keep_temporary(candidate);
    folders.will_change(candidate);
    fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      folders.created(candidate);
      name = candidate;
      return 0;
    }
    host::forget_temporary(candidate);
    if (errno != EEXIST) return from_errno(errno, Op::kCreate);
  }
  return kErrAccessDenied;
}

// Gives an unnamed file a unique temporary name in dir, just before it is
// renamed over the file it replaces.
int link_unnamed(int fd, const std::string& dir, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = temp_name(dir);
    host::keep_temporary(candidate);
    int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc the descriptor itself is linked, which needs a privilege.
    if (rc != 0 && errno == ENOENT) rc = ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
    if (rc == 0) {
      name = candidate;
      return 0;
    }
    host::forget_temporary(candidate);
    if (errno != EEXIST) return from_errno(errno, Op::kCreate);
  }
  return kErrAccessDenied;
}

// The host file a DOS name is to replace (links followed), and whether it
// is there; 0, or the DOS code that forbids replacing it.
int replaceable(host_names::Folders& folders, const Str& name, std::string& path, bool& exists,
                struct stat& old) {
  if (name.empty()) return kErrFileNotFound;
  if (host_names::has_wildcards(name.view())) return kErrPathNotFound;
  auto r = folders.resolve(name.view());
  if (r.status == kErrPathNotFound) return kErrPathNotFound;
  path = r.status == 0 ? final_path(r.path) : r.path;
  exists = stat(path.c_str(), &old) == 0;
  if (!exists) return errno == ENOENT ? 0 : from_errno(errno, Op::kCreate);
  // Only a file is replaced; and one the user may not write stays, as it
  // would when written in place.
  if (!S_ISREG(old.st_mode)) return kErrAccessDenied;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return from_errno(errno, Op::kCreate);
  return 0;
}

}  // namespace

void Dos::create_replacing(DosFile& f, int record_size) {
  DosFile::Impl& d = *f.impl_;
  d.close();
  if (host_drive::device_of(*folders_, f.name_) != host_drive::Device::kNone) {
    create(f, record_size);  // a device has nothing to replace
    return;
  }
  d.record_size = record_size > 0 ? record_size : 128;
  std::string path;
  bool exists = false;
  struct stat old {};
  if (int rc = replaceable(*folders_, f.name_, path, exists, old)) {
    set_io(rc);
    return;
  }
  const std::string dir = host_names::parent_of(path);
  std::string temp;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files on this file system.
    if (int rc = open_named_temp(*folders_, dir, temp, fd)) {
      set_io(rc);
      return;
    }
    if (!exists) fchmod(fd, 0666 & ~current_umask());
  }
  if (fd < 0) {
    set_io(from_errno(errno, Op::kCreate));
    return;
  }
  if (exists) keep_owner_and_mode(fd, old);
  d.fd = fd;
  d.kind = DosFile::Impl::Kind::kFile;
  d.mode = DosFile::Impl::Mode::kRecord;
  d.pos = d.len = 0;
  d.at_end = false;
  d.replacing = true;
  d.older_file = exists;
  d.replaces = path;
  d.temp = temp;
}

void Dos::commit(DosFile& f) {
  DosFile::Impl& d = *f.impl_;
  if (d.mode == DosFile::Impl::Mode::kClosed) {
    set_io(kErrNotOpen);
    return;
  }
  if (!d.replacing) {
    close(f);
    return;
  }
  int rc = d.flush();
  // On the disk before it takes the name: a crash after the rename must
  // not leave an empty file where the old one was. Where there was none,
  // nothing of the user's is at stake, and a command writing a thousand
  // new files need not wait for the disk a thousand times.
  if (!rc && d.older_file && ::fsync(d.fd) != 0 && errno != EINVAL && errno != EROFS)
    rc = from_errno(errno, Op::kWrite);
  // The folder as the run knows it is checked before the unnamed file is
  // linked in: the link and the rename after it are one change of the
  // program's, entered once, and the folder need not be read anew for them.
  const bool named = !d.temp.empty();
  // The unnamed file has a name of its own only from the link to the
  // rename: a signal that would end the process waits until it is gone.
  host::EndSignalsHeld held;
  if (!rc) folders_->will_change(d.replaces);
  if (!rc && !named) rc = link_unnamed(d.fd, host_names::parent_of(d.replaces), d.temp);
  if (::close(d.fd) != 0 && errno != EINTR && !rc) rc = from_errno(errno, Op::kClose);
  d.fd = -1;
  if (!rc) {
    if (::rename(d.temp.c_str(), d.replaces.c_str()) == 0) {
      host::forget_temporary(d.temp);
      if (named) folders_->erased(d.temp);
      d.temp.clear();
      folders_->created(d.replaces);
    } else {
      rc = from_errno(errno, Op::kRename);
    }
  }
  d.close();  // after a failure, this drops the new file
  set_io(rc);
}

void Dos::rename_replacing(DosFile& f, const Str& new_name) {
  if (f.name_.empty() || host_names::has_wildcards(f.name_.view())) {
    set_io(kErrFileNotFound);
    return;
  }
  auto from = host_drive::move_source(*folders_, f.name_, new_name);
  if (from.status) {
    set_io(from.status);
    return;
  }
  struct stat st;
  if (lstat(from.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    set_io(kErrAccessDenied);
    return;
  }
  std::string path;
  bool exists = false;
  struct stat old {};
  if (int rc = replaceable(*folders_, new_name, path, exists, old)) {
    set_io(rc);
    return;
  }
  if (exists) {
    int fd = ::open(from.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      keep_owner_and_mode(fd, old);
      ::close(fd);
    }
  }
  folders_->will_change(from.path);
  folders_->will_change(path);
  if (::rename(from.path.c_str(), path.c_str()) != 0) {
    set_io(from_errno(errno, Op::kRename));
    return;
  }
  host::forget_temporary(from.path);
  folders_->erased(from.path);
  folders_->created(path);
  f.name_ = new_name;
}

int Dos::reserve_names(const Str& folder, const std::vector<Str>& extensions, Str& stem) {
  auto r = folders_->resolve(folder.view());
  struct stat st;
  if (r.status || stat(r.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  for (int tries = 0; tries < 100; ++tries) {
    const Str candidate = Str("KV") + Str(std::string_view(random_hex(6)));
    std::vector<std::string> made;
    int failed = 0;
    bool taken = false;
    for (const Str& ext : extensions) {
      const Str name = candidate + "." + ext;
      // Taken also when a file of the name is there in another letter case.
      if (folders_->match_component(r.path, name.view())) {
        taken = true;
        break;
      }
      std::string path = host_names::join(r.path, host_names::cp437_to_utf8(name.view()));
      host::keep_temporary(path);
      folders_->will_change(path);
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd < 0) {
        host::forget_temporary(path);
        if (errno == EEXIST) {
          taken = true;
        } else {
          failed = from_errno(errno, Op::kCreate);
        }
        break;
      }
      ::close(fd);
      folders_->created(path);
      made.push_back(path);
    }
    if (!taken && !failed) {
      stem = candidate;
      return 0;
    }
    for (const std::string& path : made) {
      ::unlink(path.c_str());
      host::forget_temporary(path);
      folders_->erased(path);
    }
    if (failed) return failed;
  }
  return kErrAccessDenied;
}

}  // namespace kal
