// DOS file variables on host files: bind a name, open, read or write,
// close; every failure goes into the shared I/O result.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/dos.h"
#include "platform/dos_errors.h"
#include "platform/dos_file_impl.h"
#include "platform/host_names.h"

namespace kal {

using dos_errors::from_errno;
using dos_errors::Op;
using Mode = DosFile::Impl::Mode;
using Kind = DosFile::Impl::Kind;

// A block write at least this large is a long file being written: its disk
// space is reserved ahead, and it goes to the host behind the program.
constexpr std::size_t kLargeWrite = 64 * 1024;

// ---------------------------------------------------------------- Impl

int DosFile::Impl::fill() {
  pos = len = 0;
  return top_up();
}

int DosFile::Impl::top_up() {
  if (at_end) return 0;
  if (buf.size() < kTextBuffer) buf.resize(kTextBuffer);
  if (pos > 0) {
    std::memmove(buf.data(), buf.data() + pos, len - pos);
    len -= pos;
    pos = 0;
  }
  for (;;) {
    ssize_t n = ::read(fd, buf.data() + len, kTextBuffer - len);
    if (n > 0) {
      len += static_cast<std::size_t>(n);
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

int DosFile::Impl::put_pieces(std::span<const WriteBehind::Piece> pieces) {
  std::vector<iovec> iov;
  for (const WriteBehind::Piece& p : pieces)
    if (!p.empty()) iov.push_back({const_cast<std::uint8_t*>(p.data()), p.size()});
  std::size_t at = 0;  // the first piece not yet written whole
  while (at < iov.size()) {
    int count = static_cast<int>(std::min<std::size_t>(iov.size() - at, IOV_MAX));
    ssize_t w = ::writev(fd, iov.data() + at, count);
    if (w < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno, Op::kWrite);
    }
    if (w == 0) return kErrDiskWrite;
    auto left = static_cast<std::size_t>(w);
    while (at < iov.size() && left >= iov[at].iov_len) left -= iov[at++].iov_len;
    if (left > 0) {
      iov[at].iov_base = static_cast<char*>(iov[at].iov_base) + left;
      iov[at].iov_len -= left;
    }
  }
  return 0;
}

// Space taken in large steps lets the file system place a long pager file
// in few extents and write it about a third faster. Only a hint: when the
// host cannot reserve, the writes go on as they would.
void DosFile::Impl::reserve_for(std::size_t n) {
  constexpr off_t kStep = 16 * 1024 * 1024;
  if (kind != Kind::kFile || reserve_failed || n < kLargeWrite) return;
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) return;
  off_t need = at + static_cast<off_t>(n);
  if (need <= reserved) return;
  off_t from = std::max(reserved, at);
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, from, need - from + kStep) == 0) {
    reserved = need + kStep;
  } else {
    reserve_failed = true;  // not supported here, or the disk is nearly full
  }
}

int DosFile::Impl::settle() {
  if (!behind) return 0;
  int rc = behind->wait();
  behind.reset();
  return rc;
}

int DosFile::Impl::flush() {
  if (mode != Mode::kTextOut || len == 0) return 0;
  int rc = put(buf.data(), len);
  len = 0;
  return rc;
}

int DosFile::Impl::close() {
  if (mode == Mode::kClosed) return 0;
  int rc = settle();
  if (int f = flush(); !rc) rc = f;
  bool writing = mode != Mode::kTextIn;
  if (kind == Kind::kPrinter || kind == Kind::kPrinterOff) {
    int p = printer_close(*this);
    if (!rc) rc = p;
  } else if (fd >= 0) {
    // What was reserved past the end is given back.
    struct stat st;
    if (reserved > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      if (ftruncate(fd, st.st_size) != 0) {
        // The file keeps the reserved blocks, but loses no byte.
      }
    }
    reserved = 0;
    if (::close(fd) < 0 && errno != EINTR && writing && !rc) rc = from_errno(errno, Op::kClose);
  }
  fd = -1;
  mode = Mode::kClosed;
  kind = Kind::kFile;
  buf.clear();
  buf.shrink_to_fit();
  pos = len = 0;
  at_end = false;
  return rc;
}

DosFile::DosFile() : impl_(std::make_unique<Impl>()) {}
DosFile::~DosFile() = default;
bool DosFile::is_open() const { return impl_->mode != Impl::Mode::kClosed; }

// ---------------------------------------------------------------- opening

namespace {

enum class Device { kNone, kNul, kPrinter };

// DOS finds its devices under their names in any directory, with any
// extension: "LPT1", "PRN", "NUL", "C:\OUT\NUL.TXT".
Device device_of(const Str& name) {
  std::string_view v = name.view();
  if (!v.empty() && v.back() == ':') v.remove_suffix(1);
  std::size_t cut = v.find_last_of("\\/:");
  if (cut != std::string_view::npos) v.remove_prefix(cut + 1);
  v = v.substr(0, v.find('.'));
  std::string up = host_names::dos_upper(v);
  if (up == "NUL") return Device::kNul;
  if (up == "LPT1" || up == "PRN") return Device::kPrinter;
  return Device::kNone;
}

// Opens a host file for a DOS name. Directories, FIFOs, sockets and
// devices are refused without being read (and a FIFO without waiting for
// its other end).
int open_host(const Str& name, int flags, Op op, int& fd) {
  fd = -1;
  if (name.empty()) return kErrFileNotFound;
  bool create = (flags & O_CREAT) != 0;
  if (host_names::has_wildcards(name.view())) return create ? kErrPathNotFound : kErrFileNotFound;
  auto r = host_names::resolve(name.view());
  if (r.status == kErrPathNotFound) return kErrPathNotFound;
  if (r.status == kErrFileNotFound && !create) return kErrFileNotFound;
  struct stat st;
  if (r.status == 0) {
    if (stat(r.path.c_str(), &st) != 0) {
      if (!create) return from_errno(errno, op);
    } else if (!S_ISREG(st.st_mode)) {
      return kErrAccessDenied;
    }
  }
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

int open_file(DosFile::Impl& d, const Str& name, OpenKind k) {
  Device dev = device_of(name);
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
    rc = open_host(name, k.flags, k.op, d.fd);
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
  set_io(open_file(*f.impl_, f.name_, {Mode::kRecord, access, Op::kOpen, false}));
}

void Dos::rewrite(DosFile& f, int record_size) {
  f.impl_->close();
  f.impl_->record_size = record_size > 0 ? record_size : 128;
  set_io(open_file(*f.impl_, f.name_, {Mode::kRecord, O_RDWR | O_CREAT | O_TRUNC, Op::kCreate, false}));
}

void Dos::reset_text(DosFile& f) {
  f.impl_->close();
  set_io(open_file(*f.impl_, f.name_, {Mode::kTextIn, O_RDONLY, Op::kOpen, false}));
}

void Dos::rewrite_text(DosFile& f) {
  f.impl_->close();
  set_io(open_file(*f.impl_, f.name_, {Mode::kTextOut, O_WRONLY | O_CREAT | O_TRUNC, Op::kCreate, false}));
}

void Dos::append_text(DosFile& f) {
  f.impl_->close();
  set_io(open_file(*f.impl_, f.name_, {Mode::kTextOut, O_RDWR, Op::kOpen, true}));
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
  if (int rc = d.settle()) {
    set_io(rc);
    return 0;
  }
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

namespace {

// The write-behind of a disk file that is being written in large blocks,
// set up by the first of them; null for other files.
WriteBehind* write_behind_for(DosFile::Impl& d, std::size_t want) {
  if (!d.behind && d.kind == Kind::kFile && want >= kLargeWrite) {
    struct stat st;
    if (fstat(d.fd, &st) == 0 && S_ISREG(st.st_mode)) {
      try {
        d.behind = std::make_unique<WriteBehind>([&d](std::span<const WriteBehind::Piece> pieces) {
          std::size_t n = 0;
          for (const WriteBehind::Piece& p : pieces) n += p.size();
          d.reserve_for(n);
          return d.put_pieces(pieces);
        });
      } catch (const std::system_error&) {
        // No thread to be had: the file is written as the program goes.
      }
    }
  }
  return d.behind.get();
}

}  // namespace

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
  if (WriteBehind* behind = write_behind_for(d, want)) {
    int rc = behind->write(reinterpret_cast<const std::uint8_t*>(p), want);
    set_io(rc);
    return rc ? 0 : count;
  }
  d.reserve_for(want);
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

int Dos::block_write_taking(DosFile& f, std::vector<std::uint8_t>& bytes, int count) {
  DosFile::Impl& d = *f.impl_;
  int error = 0;
  std::size_t want = record_bytes(d, count, error);
  if (!error && want <= bytes.size() && d.kind == Kind::kFile) {
    if (WriteBehind* behind = write_behind_for(d, want)) {
      int rc = behind->take(bytes, want);
      set_io(rc);
      return rc ? 0 : count;
    }
  }
  return block_write(f, bytes.data(), count);
}

// ---------------------------------------------------------------- text

std::string_view Dos::read_line_view(DosFile& f) {
  if (io_) return {};
  DosFile::Impl& d = *f.impl_;
  if (d.mode != Mode::kTextIn) {
    set_io(d.mode == Mode::kClosed ? kErrNotOpen : kErrNotInput);
    return {};
  }
  // Most lines lie whole in the buffer, with the byte after their CR: they
  // are handed out where they stand. A CR at the buffer's end needs the
  // next load to see its LF, and that load would overwrite the line.
  if (d.pos < d.len) {
    const char* p = d.buf.data() + d.pos;
    const char* end = d.buf.data() + d.len;
    auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (cr && cr + 1 < end && !std::memchr(p, 0x1A, static_cast<std::size_t>(cr - p))) {
      std::size_t n = static_cast<std::size_t>(cr - p);
      d.pos += n + 1 + (cr[1] == '\n' ? 1 : 0);
      return {p, std::min(n, Str::kMax)};
    }
  }
  Str& line = d.line;
  line = Str();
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
    // The line ends at a CR or a Ctrl-Z, whichever comes first.
    auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    const char* limit = cr ? cr : end;
    auto* ctrl_z = static_cast<const char*>(std::memchr(p, 0x1A, static_cast<std::size_t>(limit - p)));
    const char* stop = ctrl_z ? ctrl_z : limit;
    std::size_t n = static_cast<std::size_t>(stop - p);
    line.append(p, n);  // past 255 characters the rest of the line is skipped
    d.pos += n;
    if (stop == end) continue;
    if (*stop == 0x1A) break;  // Ctrl-Z stays: the file ends there
    ++d.pos;                   // past the CR, and one LF right after it
    if (d.pos == d.len) {
      if (int e = d.fill()) {
        set_io(e);
        break;
      }
    }
    if (d.pos < d.len && d.buf[d.pos] == '\n') ++d.pos;
    break;
  }
  return line.view();
}

Str Dos::read_line(DosFile& f) { return Str(read_line_view(f)); }

namespace {

// bytes and then tail at the start of block. The vector never shrinks, so
// that it can become a file's buffer again without being cleared.
std::string_view copy_block(std::vector<char>& block, std::string_view bytes, std::string_view tail = {}) {
  std::size_t n = bytes.size() + tail.size();
  if (n == 0) return {};
  if (block.size() < n) block.resize(n);
  if (!bytes.empty()) std::memcpy(block.data(), bytes.data(), bytes.size());
  if (!tail.empty()) std::memcpy(block.data() + bytes.size(), tail.data(), tail.size());
  return {block.data(), n};
}

}  // namespace

std::string_view Dos::read_text_block(DosFile& f, std::vector<char>& block) {
  if (io_) return {};
  DosFile::Impl& d = *f.impl_;
  if (d.mode != Mode::kTextIn) {
    set_io(d.mode == Mode::kClosed ? kErrNotOpen : kErrNotInput);
    return {};
  }
  for (;;) {
    if (d.pos == d.len) {
      if (int e = d.fill()) {
        set_io(e);
        return {};
      }
      if (d.len == 0) return {};  // physical end
    }
    const char* p = d.buf.data() + d.pos;
    const char* end = d.buf.data() + d.len;
    const char* stop = nullptr;
    // The text ends at a Ctrl-Z, which stays for eof() to see; the line
    // it cuts short is whole.
    if (auto* z = static_cast<const char*>(std::memchr(p, 0x1A, static_cast<std::size_t>(end - p)))) {
      stop = z;
    } else {
      // Up to the last CR whose next byte is in the buffer too, so that
      // its LF goes with it.
      auto* last = static_cast<const char*>(memrchr(p, '\r', static_cast<std::size_t>(end - p)));
      if (last && last + 1 == end) last = static_cast<const char*>(memrchr(p, '\r', static_cast<std::size_t>(last - p)));
      if (last) stop = last + 1 + (last[1] == '\n' ? 1 : 0);
    }
    if (stop) {
      const std::size_t from = d.pos, to = d.pos + static_cast<std::size_t>(stop - p);
      if (to - from < DosFile::Impl::kTextBuffer / 16) {
        d.pos = to;
        return copy_block(block, {p, to - from});
      }
      // Most of a buffer: the buffer itself goes to the caller, and the
      // caller's vector becomes the buffer, with the bytes still to be read.
      std::swap(d.buf, block);
      if (d.buf.size() < DosFile::Impl::kTextBuffer) d.buf.resize(DosFile::Impl::kTextBuffer);
      std::memcpy(d.buf.data(), block.data() + to, d.len - to);
      d.len -= to;
      d.pos = 0;
      return {block.data() + from, to - from};
    }
    // No whole line yet: the rest of it is read in behind what is there,
    // while the buffer has room and the file goes on.
    if (d.at_end || d.len - d.pos >= DosFile::Impl::kTextBuffer) break;
    if (int e = d.top_up()) {
      set_io(e);
      return {};
    }
  }
  // A line longer than the buffer, or the last one without its CR: as
  // read_line has it.
  std::string_view line = read_line_view(f);
  if (io_) return {};
  return copy_block(block, line, "\r");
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
      if (int rc = d.settle()) {
        set_io(rc);
        return true;
      }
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
  if (device_of(name) != Device::kNone) {
    set_io(kErrAccessDenied);
    return;
  }
  auto r = host_names::resolve(name.view());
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
  if (::unlink(r.path.c_str()) != 0) set_io(from_errno(errno, Op::kErase));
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
  if (device_of(f.name_) != Device::kNone || device_of(new_name) != Device::kNone) {
    set_io(kErrAccessDenied);
    return;
  }
  auto from = host_names::resolve(f.name_.view());
  if (from.status) {
    set_io(from.status);
    return;
  }
  auto to = host_names::resolve(new_name.view());
  if (to.status == kErrPathNotFound) {
    set_io(kErrPathNotFound);
    return;
  }
  std::string target = to.path;
  if (to.status == 0) {
    // The new name is taken, unless it is this very file spelled in
    // another letter case: then the new spelling is what the user wants.
    std::string_view v = new_name.view();
    std::size_t cut = v.find_last_of("\\/:");
    std::string last = host_names::cp437_to_utf8(cut == std::string_view::npos ? v : v.substr(cut + 1));
    target = host_names::join(host_names::parent_of(to.path), last);
    if (to.path != from.path || target == from.path) {
      set_io(kErrAccessDenied);
      return;
    }
  }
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
  f.name_ = new_name;
}

}  // namespace kal
