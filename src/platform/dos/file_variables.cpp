// DOS file variables on host files: bind a name, open, read or write,
// close; every failure goes into the shared I/O result, and while it holds
// one, the text calls do nothing, as DOS programs know them. How a name
// becomes a host file is host_drive.cpp's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/file_impl.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/names.h"
#include "platform/temporaries.h"

namespace kal {

using dos_errors::from_errno;
using dos_errors::Op;
using Mode = DosFile::Impl::Mode;
using Kind = DosFile::Impl::Kind;

// ---------------------------------------------------------------- the I/O result

int Dos::io_result() {
  int r = io_;
  io_ = 0;
  return r;
}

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
    older_file = false;
    replaces.clear();
    temp.clear();
  }
  return rc;
}

DosFile::DosFile() : impl_(std::make_unique<Impl>()) {}
DosFile::~DosFile() = default;
bool DosFile::is_open() const { return impl_->mode != Impl::Mode::kClosed; }

// ---------------------------------------------------------------- opening

void Dos::bind(DosFile& f, const Str& name) {
  f.impl_->close();  // a variable bound anew forgets its old file
  f.name_ = name;
}

void Dos::open(DosFile& f, int record_size) {
  f.impl_->close();
  f.impl_->record_size = record_size > 0 ? record_size : 128;
  int access = file_mode == 0 ? O_RDONLY : file_mode == 1 ? O_WRONLY : O_RDWR;
  set_io(host_drive::open(*folders_, *f.impl_, f.name_, {Mode::kRecord, access, Op::kOpen, false}));
}

void Dos::create(DosFile& f, int record_size) {
  f.impl_->close();
  f.impl_->record_size = record_size > 0 ? record_size : 128;
  set_io(host_drive::open(*folders_, *f.impl_, f.name_, {Mode::kRecord, O_RDWR | O_CREAT | O_TRUNC, Op::kCreate, false}));
}

void Dos::open_text(DosFile& f) {
  f.impl_->close();
  set_io(host_drive::open(*folders_, *f.impl_, f.name_, {Mode::kTextIn, O_RDONLY, Op::kOpen, false}));
}

void Dos::create_text(DosFile& f) {
  f.impl_->close();
  set_io(host_drive::open(*folders_, *f.impl_, f.name_, {Mode::kTextOut, O_WRONLY | O_CREAT | O_TRUNC, Op::kCreate, false}));
}

void Dos::append_text(DosFile& f) {
  f.impl_->close();
  set_io(host_drive::open(*folders_, *f.impl_, f.name_, {Mode::kTextOut, O_RDWR, Op::kOpen, true}));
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
  if (f.name_.empty() || host_names::has_wildcards(f.name_.view())) {
    set_io(kErrFileNotFound);
    return;
  }
  set_io(host_drive::erase(*folders_, f.name_));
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
  if (int rc = host_drive::rename(*folders_, f.name_, new_name)) {
    set_io(rc);
    return;
  }
  f.name_ = new_name;
}

bool Dos::same_file(const Str& a, const Str& b) { return host_drive::same_file(*folders_, a, b); }
bool Dos::identify(const Str& name, FileIdentity& id) { return host_drive::identify(*folders_, name, id); }

}  // namespace kal
