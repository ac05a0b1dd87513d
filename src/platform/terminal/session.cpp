#include "platform/terminal/session.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace kal {

namespace {

// Static so that the crash handler can reach them without allocation.
struct termios g_saved;
struct termios g_raw;
volatile sig_atomic_t g_active = 0;
int g_in = -1, g_out = -1;

// Button-event and any-event mouse tracking with SGR coordinates.
constexpr char kStart[] = "\x1b[?1002h\x1b[?1003h\x1b[?1006h";
// Mouse off, colours reset, cursor in the terminal's own shape and shown,
// then below the 25 rows of the last screen (the line feed scrolls a
// terminal of exactly 25 rows, so the shell prompt does not cover row 25).
constexpr char kEnd[] =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[0m\x1b[0 q\x1b[?25h\x1b[25;1H\r\n";

}  // namespace

bool write_all(int fd, const char* data, unsigned long size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<unsigned long>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

bool TerminalSession::begin(int in_fd, int out_fd) {
  if (g_active) return true;
  if (!::isatty(in_fd) || ::tcgetattr(in_fd, &g_saved) != 0) return false;
  struct termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // No ISIG: Ctrl-C arrives as byte 3, which the keyboard turns into Ctrl-Break.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) return false;
  g_raw = raw;
  g_in = in_fd;
  g_out = out_fd;
  g_active = 1;
  write_all(out_fd, kStart, sizeof kStart - 1);
  return true;
}

bool TerminalSession::active() const { return g_active != 0; }

void TerminalSession::resume() {
  if (!g_active) return;
  ::tcsetattr(g_in, TCSANOW, &g_raw);
  write_all(g_out, kStart, sizeof kStart - 1);
}

void TerminalSession::end() {
  if (!g_active) return;
  write_all(g_out, kEnd, sizeof kEnd - 1);
  // Reports the terminal sent before it read "mouse off" may still be on
  // their way; give them a moment to arrive, then throw them away.
  ::tcdrain(g_out);
  struct timespec pause = {0, 30 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
  ::tcflush(g_in, TCIFLUSH);
  ::tcsetattr(g_in, TCSAFLUSH, &g_saved);
  g_active = 0;
}

void TerminalSession::suspend() {
  if (!g_active) return;
  ssize_t ignored = ::write(g_out, kEnd, sizeof kEnd - 1);
  (void)ignored;
  ::tcflush(g_in, TCIFLUSH);
  ::tcsetattr(g_in, TCSAFLUSH, &g_saved);
}

void TerminalSession::emergency_end() {
  if (!g_active) return;
  g_active = 0;
  // write(), tcflush() and tcsetattr() are async-signal-safe.
  ssize_t ignored = ::write(g_out, kEnd, sizeof kEnd - 1);
  (void)ignored;
  ::tcflush(g_in, TCIFLUSH);
  ::tcsetattr(g_in, TCSAFLUSH, &g_saved);
}

}  // namespace kal
