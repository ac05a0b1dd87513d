// Drive C: on the host: devices, the open policy, erasing and renaming
// host entries, and the identity of files (host_drive.h).
#include "platform/dos/host_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/path_parts.h"
#include "platform/temporaries.h"

namespace kal::host_drive {

using dos_errors::from_errno;
using dos_errors::Op;
using Mode = DosFile::Impl::Mode;
using Kind = DosFile::Impl::Kind;

// DOS finds its devices under their names in any directory, with any
// extension: "LPT1", "PRN", "NUL", "C:\OUT\NUL.TXT". On the host such a
// name may be a user's own file (nul.txt, prn.doc): when it exists, it is
// that file. Only the bare device name, as the program itself uses it, is
// always the device.
Device device_of(host_names::Folders& folders, const Str& name) {
  // The standard streams have names no file can have.
  if (name == Dos::kStandardInput) return Device::kStdin;
  if (name == Dos::kStandardOutput) return Device::kStdout;
  std::string_view v = name.view();
  if (!v.empty() && v.back() == ':') v.remove_suffix(1);
  bool bare = dos_name_start(v) == 0;
  v = dos_name_part(v);
  std::size_t dot = v.find('.');
  bare = bare && dot == std::string_view::npos;
  std::string up = host_names::dos_upper(v.substr(0, dot));
  Device dev = up == "NUL" ? Device::kNul : up == "LPT1" || up == "PRN" ? Device::kPrinter : Device::kNone;
  if (dev != Device::kNone && !bare && folders.resolve(name.view()).status == 0) return Device::kNone;
  return dev;
}

namespace {

// Opens a host file for a DOS name. Directories, FIFOs, sockets and
// devices are refused without being read (and a FIFO without waiting for
// its other end).
int open_host(host_names::Folders& folders, const Str& name, int flags, Op op, int& fd) {
  fd = -1;
  if (name.empty()) return kErrFileNotFound;
  bool create = (flags & O_CREAT) != 0;
  if (host_names::has_wildcards(name.view())) return create ? kErrPathNotFound : kErrFileNotFound;
  auto r = folders.resolve(name.view());
  if (r.status == kErrPathNotFound) return kErrPathNotFound;
  if (r.status == kErrFileNotFound && !create) return kErrFileNotFound;
  struct stat st;
  bool dangling = false;
  if (r.status == 0) {
    if (stat(r.path.c_str(), &st) != 0) {
      if (!create) return from_errno(errno, op);
      dangling = true;
    } else if (!S_ISREG(st.st_mode)) {
      return kErrAccessDenied;
    }
  }
  if (create) folders.will_change(r.path);
  fd = ::open(r.path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  // A file the user may only read (an installed program, its stub, or a
  // program that is running) opens for reading when both were asked for;
  // a write to it then fails with access denied. Refusing the open, as a
  // DOS drive does for a read-only file, would make an installed copy of
  // the program fail its own self-test for every user but its owner.
  bool write_refused = errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY;
  if (fd < 0 && write_refused && (flags & O_ACCMODE) == O_RDWR && !(flags & (O_TRUNC | O_CREAT)))
    fd = ::open(r.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return from_errno(errno, op);
  if (create && r.status == kErrFileNotFound) folders.created(r.path);
  if (create && dangling) folders.forget_all();  // made where the link points, in a folder of its own
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return kErrAccessDenied;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return 0;
}

// The Ctrl-Z cut of an append: the file ends at the first Ctrl-Z among
// its last 128 bytes.
int cut_at_ctrl_z(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return from_errno(errno, Op::kRead);
  off_t size = st.st_size;
  off_t from = size > 128 ? size - 128 : 0;
  char tail[128];
  std::size_t got = 0;
  while (got < static_cast<std::size_t>(size - from)) {
    ssize_t n = pread(fd, tail + got, static_cast<std::size_t>(size - from) - got, from + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return from_errno(errno, Op::kRead);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  void* z = std::memchr(tail, 0x1A, got);
  if (z && ftruncate(fd, from + (static_cast<char*>(z) - tail)) != 0) return from_errno(errno, Op::kWrite);
  if (lseek(fd, 0, SEEK_END) < 0) return from_errno(errno, Op::kRead);
  return 0;
}

// The standard input or output, read or written as a stream: a copy of
// the descriptor, so closing the file leaves the stream to the process.
int open_stream(DosFile::Impl& d, Device dev, OpenKind k) {
  const bool reading = k.mode == Mode::kTextIn || (k.flags & O_ACCMODE) == O_RDONLY;
  if ((dev == Device::kStdin) != reading) return kErrAccessDenied;
  d.fd = fcntl(dev == Device::kStdin ? STDIN_FILENO : STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (d.fd < 0) return from_errno(errno, Op::kOpen);
  d.kind = Kind::kStream;
  return 0;
}

}  // namespace

int open(host_names::Folders& folders, DosFile::Impl& d, const Str& name, OpenKind k) {
  Device dev = device_of(folders, name);
  d.kind = Kind::kFile;
  int rc = 0;
  if (dev == Device::kStdin || dev == Device::kStdout) {
    rc = open_stream(d, dev, k);
    if (rc) return rc;
  } else if (dev == Device::kPrinter && k.mode != Mode::kTextIn) {
    open_printer(d);
  } else if (dev != Device::kNone) {
    // NUL, or reading from the printer: nothing to read, writes vanish.
    d.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (d.fd < 0) return from_errno(errno, Op::kOpen);
    d.kind = Kind::kNull;
  } else {
    rc = open_host(folders, name, k.flags, k.op, d.fd);
    if (!rc && k.append) rc = (fcntl(d.fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? kErrAccessDenied : cut_at_ctrl_z(d.fd);
    if (rc) {
      if (d.fd >= 0) ::close(d.fd);
      d.fd = -1;
      return rc;
    }
  }
  d.mode = k.mode;
  d.pos = d.len = 0;
  d.at_end = false;
  if (k.mode == Mode::kTextIn || k.mode == Mode::kTextOut) d.buf.resize(DosFile::Impl::kTextBuffer);
  return 0;
}

int erase(host_names::Folders& folders, const Str& name) {
  if (device_of(folders, name) != Device::kNone) return kErrAccessDenied;
  auto r = folders.resolve(name.view());
  if (r.status) return r.status;
  struct stat st;
  if (lstat(r.path.c_str(), &st) != 0) return from_errno(errno, Op::kErase);
  // DOS deletes files only, and never a read-only one.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && faccessat(AT_FDCWD, r.path.c_str(), W_OK, AT_EACCESS) != 0))
    return kErrAccessDenied;
  folders.will_change(r.path);
  if (::unlink(r.path.c_str()) != 0) return from_errno(errno, Op::kErase);
  host::forget_temporary(r.path);
  folders.erased(r.path);
  return 0;
}

host_names::Resolved move_source(host_names::Folders& folders, const Str& from, const Str& to) {
  if (device_of(folders, from) != Device::kNone || device_of(folders, to) != Device::kNone)
    return {kErrAccessDenied, {}};
  return folders.resolve(from.view());
}

int rename(host_names::Folders& folders, const Str& from_name, const Str& new_name) {
  auto from = move_source(folders, from_name, new_name);
  if (from.status) return from.status;
  auto to = folders.resolve(new_name.view());
  if (to.status == kErrPathNotFound) return kErrPathNotFound;
  std::string target = to.path;
  if (to.status == 0) {
    // The new name is taken, unless it is this very file spelled in
    // another letter case: then the new spelling is what the user wants.
    std::string last = host_names::cp437_to_utf8(dos_name_part(new_name.view()));
    target = host_names::join(host_names::parent_of(to.path), last);
    if (to.path != from.path || target == from.path) return kErrAccessDenied;
  }
  folders.will_change(from.path);
  folders.will_change(target);
  // DOS never replaces a file by renaming another onto it.
  int rc = renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    struct stat st;
    if (to.status != 0 && lstat(target.c_str(), &st) == 0) return kErrAccessDenied;
    rc = ::rename(from.path.c_str(), target.c_str());
  }
  if (rc != 0) return errno == EEXIST ? kErrAccessDenied : from_errno(errno, Op::kRename);
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    folders.forget_all();  // the folders inside it are known under the old name
  } else {
    folders.erased(from.path);
    folders.created(target);
  }
  return 0;
}

bool identify(host_names::Folders& folders, const Str& name, Dos::FileIdentity& id) {
  if (name.empty() || host_names::has_wildcards(name.view())) return false;
  auto r = folders.resolve(name.view());
  struct stat st;
  if (r.status || stat(r.path.c_str(), &st) != 0) return false;
  id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

bool same_file(host_names::Folders& folders, const Str& a, const Str& b) {
  Dos::FileIdentity ia, ib;
  return identify(folders, a, ia) && identify(folders, b, ib) && ia == ib;
}

}  // namespace kal::host_drive
