// DOS file variables on host files: bind a name, open, read or write,
// close; every failure goes into the shared I/O result.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/file_impl.h"
#include "platform/dos/names.h"
#include "platform/path_parts.h"
#include "platform/temporaries.h"

namespace kal {

using dos_errors::from_errno;
using dos_errors::Op;
using Mode = DosFile::Impl::Mode;
using Kind = DosFile::Impl::Kind;

// ---------------------------------------------------------------- Impl

int DosFile::Impl::fill() {
  pos = len = 0;
  if (at_end) return 0;
  if (buf.size() < kTextBuffer) buf.resize(kTextBuffer);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), kTextBuffer);
    if (n > 0) {
      len = static_cast<std::size_t>(n);
      return 0;
    }
    if (n == 0) {
      at_end = true;
      return 0;
    }
    if (errno == EINTR) continue;
    at_end = true;
    return from_errno(errno, Op::kRead);
  }
}

int DosFile::Impl::put(const char* data, std::size_t n) {
  if (kind == Kind::kPrinter || kind == Kind::kPrinterOff) return printer_write(*this, data, n);
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno, Op::kWrite);
    }
    if (w == 0) return kErrDiskWrite;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

int DosFile::Impl::flush() {
  if (mode != Mode::kTextOut || len == 0) return 0;
  int rc = put(buf.data(), len);
  len = 0;
  return rc;
}

int DosFile::Impl::close() {
  if (mode == Mode::kClosed) return 0;
  int rc = flush();
  bool writing = mode != Mode::kTextIn;
  if (kind == Kind::kPrinter || kind == Kind::kPrinterOff) {
    int p = printer_close(*this);
    if (!rc) rc = p;
  } else if (fd >= 0) {
    if (::close(fd) < 0 && errno != EINTR && writing && !rc) rc = from_errno(errno, Op::kClose);
  }
  fd = -1;
  mode = Mode::kClosed;
  kind = Kind::kFile;
  buf.clear();
  buf.shrink_to_fit();
  pos = len = 0;
  at_end = false;
  if (replacing) {
    // Never committed: nothing of the new file stays, the old one is untouched.
    if (!temp.empty()) {
      ::unlink(temp.c_str());
      host::forget_temporary(temp);
    }
    replacing = false;
    replaces.clear();
    temp.clear();
  }
  return rc;
}

DosFile::DosFile() : impl_(std::make_unique<Impl>()) {}
DosFile::~DosFile() = default;
bool DosFile::is_open() const { return impl_->mode != Impl::Mode::kClosed; }

// ---------------------------------------------------------------- opening

// DOS finds its devices under their names in any directory, with any
// extension: "LPT1", "PRN", "NUL", "C:\OUT\NUL.TXT". On the host such a
// name may be a user's own file (nul.txt, prn.doc): when it exists, it is
// that file. Only the bare device name, as the program itself uses it, is
// always the device.
Device device_of(host_names::Folders& folders, const Str& name) {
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

struct OpenKind {
  Mode mode;
  int flags;
  Op op;
  bool append;
};

int open_file(host_names::Folders& folders, DosFile::Impl& d, const Str& name, OpenKind k) {
  Device dev = device_of(folders, name);
  d.kind = Kind::kFile;
  int rc = 0;
  if (dev == Device::kPrinter && k.mode != Mode::kTextIn) {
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

}  // namespace

void Dos::assign(DosFile& f, const Str& name) {
  f.impl_->close();  // a variable bound anew forgets its old file
  f.name_ = name;
}

void Dos::reset(DosFile& f, int record_size) {
  f.impl_->close();
  f.impl_->record_size = record_size > 0 ? record_size : 128;
  int access = file_mode == 0 ? O_RDONLY : file_mode == 1 ? O_WRONLY : O_RDWR;
  set_io(open_file(*folders_, *f.impl_, f.name_, {Mode::kRecord, access, Op::kOpen, false}));
}

void Dos::rewrite(DosFile& f, int record_size) {
  f.impl_->close();
  f.impl_->record_size = record_size > 0 ? record_size : 128;
  set_io(open_file(*folders_, *f.impl_, f.name_, {Mode::kRecord, O_RDWR | O_CREAT | O_TRUNC, Op::kCreate, false}));
}

void Dos::reset_text(DosFile& f) {
  f.impl_->close();
  set_io(open_file(*folders_, *f.impl_, f.name_, {Mode::kTextIn, O_RDONLY, Op::kOpen, false}));
}

void Dos::rewrite_text(DosFile& f) {
  f.impl_->close();
  set_io(open_file(*folders_, *f.impl_, f.name_, {Mode::kTextOut, O_WRONLY | O_CREAT | O_TRUNC, Op::kCreate, false}));
}

void Dos::append_text(DosFile& f) {
  f.impl_->close();
  set_io(open_file(*folders_, *f.impl_, f.name_, {Mode::kTextOut, O_RDWR, Op::kOpen, true}));
}

// ---------------------------------------------------------------- records

// Bytes that count records make; 0 when there is nothing to move, with 103
// when the file is not open for records.
static std::size_t record_bytes(const DosFile::Impl& d, int count, int& error) {
  if (d.mode != Mode::kRecord) {
    error = kErrNotOpen;
    return 0;
  }
  if (count <= 0) return 0;
  return static_cast<std::size_t>(count) * static_cast<std::size_t>(d.record_size);
}

int Dos::block_read(DosFile& f, void* buf, int count) {
  DosFile::Impl& d = *f.impl_;
  int error = 0;
  std::size_t want = record_bytes(d, count, error);
  set_io(error);
  if (want == 0) return 0;
  std::size_t got = 0;
  auto* p = static_cast<char*>(buf);
  while (got < want && d.kind != Kind::kPrinter && d.kind != Kind::kPrinterOff) {
    ssize_t n = ::read(d.fd, p + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      set_io(from_errno(errno, Op::kRead));
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<int>(got / static_cast<std::size_t>(d.record_size));
}

int Dos::block_write(DosFile& f, const void* buf, int count) {
  DosFile::Impl& d = *f.impl_;
  int error = 0;
  std::size_t want = record_bytes(d, count, error);
  set_io(error);
  if (want == 0) return 0;
  if (d.kind == Kind::kPrinter || d.kind == Kind::kPrinterOff) {
    int rc = printer_write(d, static_cast<const char*>(buf), want);
    set_io(rc);
    return rc ? 0 : count;
  }
  auto* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < want) {
    ssize_t n = ::write(d.fd, p + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A full disk is a write error, never a quietly short file.
      set_io(n < 0 ? from_errno(errno, Op::kWrite) : kErrDiskWrite);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int>(done / static_cast<std::size_t>(d.record_size));
}

// ---------------------------------------------------------------- text

// The texts people give the program are read as raw bytes by the layer
// above (text/); a DOS text file here is the program's own kind, read a
// line at a time as DOS reads it.
Str Dos::read_line(DosFile& f) {
  if (io_) return {};
  DosFile::Impl& d = *f.impl_;
  if (d.mode != Mode::kTextIn) {
    set_io(d.mode == Mode::kClosed ? kErrNotOpen : kErrNotInput);
    return {};
  }
  Str line;
  for (;;) {
    if (d.pos == d.len) {
      if (int e = d.fill()) {
        set_io(e);
        break;
      }
      if (d.len == 0) break;  // physical end
    }
    const char* p = d.buf.data() + d.pos;
    const char* end = d.buf.data() + d.len;
    // A line ends at CR LF, a CR or an LF; the text ends at a Ctrl-Z.
    const char* stop = p;
    while (stop < end && *stop != '\r' && *stop != '\n' && *stop != 0x1A) ++stop;
    std::size_t n = static_cast<std::size_t>(stop - p);
    line.append(p, n);  // past 255 characters the rest of the line is skipped
    d.pos += n;
    if (stop == end) continue;
    if (*stop == 0x1A) break;  // Ctrl-Z stays: the file ends there
    ++d.pos;
    if (*stop == '\n') break;
    if (d.pos == d.len) {  // the LF after a CR may be in the next load
      if (int e = d.fill()) {
        set_io(e);
        break;
      }
    }
    if (d.pos < d.len && d.buf[d.pos] == '\n') ++d.pos;
    break;
  }
  return line;
}

bool Dos::eof(DosFile& f) {
  if (io_) return false;
  DosFile::Impl& d = *f.impl_;
  switch (d.mode) {
    case Mode::kClosed:
      set_io(kErrNotOpen);
      return true;
    case Mode::kTextOut:
      set_io(kErrNotInput);
      return true;
    case Mode::kRecord: {
      if (d.kind != Kind::kFile) return true;
      struct stat st;
      off_t at = lseek(d.fd, 0, SEEK_CUR);
      return fstat(d.fd, &st) != 0 || at < 0 || at >= st.st_size;
    }
    case Mode::kTextIn:
      break;
  }
  if (d.pos == d.len) {
    if (int e = d.fill()) {
      set_io(e);
      return true;
    }
    if (d.len == 0) return true;
  }
  return d.buf[d.pos] == 0x1A;
}

void Dos::write_text(DosFile& f, const Str& s) {
  if (io_) return;
  DosFile::Impl& d = *f.impl_;
  if (d.mode != Mode::kTextOut) {
    set_io(d.mode == Mode::kClosed ? kErrNotOpen : kErrNotOutput);
    return;
  }
  if (d.len + s.size() > d.buf.size()) {
    if (int e = d.flush()) {
      set_io(e);
      return;
    }
  }
  std::memcpy(d.buf.data() + d.len, s.data(), s.size());
  d.len += s.size();
  // A printer gets each write at once, as DOS hands it to the device.
  if (d.kind == Kind::kPrinter || d.kind == Kind::kPrinterOff) set_io(d.flush());
}

void Dos::writeln_text(DosFile& f, const Str& s) {
  if (io_) return;
  DosFile::Impl& d = *f.impl_;
  if (d.mode != Mode::kTextOut) {
    set_io(d.mode == Mode::kClosed ? kErrNotOpen : kErrNotOutput);
    return;
  }
  Str line = s;
  write_text(f, line);
  if (io_) return;
  write_text(f, Str(std::string_view("\r\n")));
}

void Dos::close(DosFile& f) {
  if (f.impl_->mode == Mode::kClosed) {
    set_io(kErrNotOpen);
    return;
  }
  set_io(f.impl_->close());
}

// ---------------------------------------------------------------- names

void Dos::erase(DosFile& f) {
  const Str& name = f.name_;
  if (name.empty() || host_names::has_wildcards(name.view())) {
    set_io(kErrFileNotFound);
    return;
  }
  if (device_of(*folders_, name) != Device::kNone) {
    set_io(kErrAccessDenied);
    return;
  }
  auto r = folders_->resolve(name.view());
  if (r.status) {
    set_io(r.status);
    return;
  }
  struct stat st;
  if (lstat(r.path.c_str(), &st) != 0) {
    set_io(from_errno(errno, Op::kErase));
    return;
  }
  // DOS deletes files only, and never a read-only one.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && faccessat(AT_FDCWD, r.path.c_str(), W_OK, AT_EACCESS) != 0)) {
    set_io(kErrAccessDenied);
    return;
  }
  folders_->will_change(r.path);
  if (::unlink(r.path.c_str()) != 0) {
    set_io(from_errno(errno, Op::kErase));
    return;
  }
  host::forget_temporary(r.path);
  folders_->erased(r.path);
}

void Dos::rename(DosFile& f, const Str& new_name) {
  if (f.name_.empty() || host_names::has_wildcards(f.name_.view())) {
    set_io(kErrFileNotFound);
    return;
  }
  if (new_name.empty() || host_names::has_wildcards(new_name.view())) {
    set_io(kErrPathNotFound);
    return;
  }
  if (device_of(*folders_, f.name_) != Device::kNone || device_of(*folders_, new_name) != Device::kNone) {
    set_io(kErrAccessDenied);
    return;
  }
  auto from = folders_->resolve(f.name_.view());
  if (from.status) {
    set_io(from.status);
    return;
  }
  auto to = folders_->resolve(new_name.view());
  if (to.status == kErrPathNotFound) {
    set_io(kErrPathNotFound);
    return;
  }
  std::string target = to.path;
  if (to.status == 0) {
    // The new name is taken, unless it is this very file spelled in
    // another letter case: then the new spelling is what the user wants.
    std::string last = host_names::cp437_to_utf8(dos_name_part(new_name.view()));
    target = host_names::join(host_names::parent_of(to.path), last);
    if (to.path != from.path || target == from.path) {
      set_io(kErrAccessDenied);
      return;
    }
  }
  folders_->will_change(from.path);
  folders_->will_change(target);
  // DOS never replaces a file by renaming another onto it.
  int rc = renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    struct stat st;
    if (to.status != 0 && lstat(target.c_str(), &st) == 0) {
      set_io(kErrAccessDenied);
      return;
    }
    rc = ::rename(from.path.c_str(), target.c_str());
  }
  if (rc != 0) {
    set_io(errno == EEXIST ? kErrAccessDenied : from_errno(errno, Op::kRename));
    return;
  }
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    folders_->forget_all();  // the folders inside it are known under the old name
  } else {
    folders_->erased(from.path);
    folders_->created(target);
  }
  f.name_ = new_name;
}

}  // namespace kal
