// LPT1 on the host: when a print spooler (lp or lpr) is installed, what the
// program prints is fed to it; otherwise the printer acts as one that is
// switched off, and every write fails with a device write fault.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/errors.h"
#include "platform/dos/file_impl.h"
#include "platform/dos/spawn.h"

namespace kal {

void open_printer(DosFile::Impl& f) {
  f.kind = DosFile::Impl::Kind::kPrinterOff;
  f.fd = -1;
  f.spooler = -1;
  std::string spooler = dos_spawn::find_on_path("lp");
  if (spooler.empty()) spooler = dos_spawn::find_on_path("lpr");
  if (spooler.empty()) return;
  // A socket rather than a pipe: a spooler that gives up early then makes
  // the write fail (MSG_NOSIGNAL) instead of killing the program by SIGPIPE.
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
  pid_t pid = -1;
  int rc = dos_spawn::start({spooler}, sv[1], -1, -1, pid);
  ::close(sv[1]);
  if (rc != 0) {
    ::close(sv[0]);
    return;
  }
  shutdown(sv[0], SHUT_RD);
  f.fd = sv[0];
  f.spooler = pid;
  f.kind = DosFile::Impl::Kind::kPrinter;
}

int printer_write(DosFile::Impl& f, const char* data, std::size_t n) {
  if (f.kind != DosFile::Impl::Kind::kPrinter) return dos_errors::kWriteFault;
  while (n > 0) {
    ssize_t w = send(f.fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return dos_errors::kWriteFault;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

int printer_close(DosFile::Impl& f) {
  int rc = 0;
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  if (f.spooler > 0) {
    // A spooler that refused the job (no printer set up) is a printer
    // that did not print.
    if (dos_spawn::wait_exit(f.spooler) != 0) rc = dos_errors::kWriteFault;
    f.spooler = -1;
  }
  return rc;
}

}  // namespace kal
