#include "platform/terminal/session.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/terminal/signals.h"

namespace kal {

namespace {

// A sequence kept in static storage, so that a signal handler can write it
// without allocating.
struct Text {
  char bytes[128];
  std::size_t size = 0;
  void set(const char* s) {
    size = 0;
    add(s);
  }
  void add(const char* s) {
    std::size_t n = std::strlen(s);
    if (size + n > sizeof bytes) n = sizeof bytes - size;
    std::memcpy(bytes + size, s, n);
    size += n;
  }
  void add(const Text& t) {
    std::size_t n = t.size;
    if (size + n > sizeof bytes) n = sizeof bytes - size;
    std::memcpy(bytes + size, t.bytes, n);
    size += n;
  }
};

struct termios g_saved;
struct termios g_raw;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_screen = 0;  // terminal mode: sequences are written
int g_in = -1, g_out = -1;
bool g_mouse = false;
Text g_start;      // mouse reports on
Text g_give_back;  // mouse off, colours reset, cursor shape and cursor back
// The whole end, without and with the break mark, twice over: the one in
// use is complete while the other is made, so a signal never sees half.
Text g_ends[2][2];
volatile sig_atomic_t g_end_in_use = 0;
int g_end_row = 26;
int g_screen_rows = 25;

void make_ends(int row, int screen_rows) {
  int next = 1 - g_end_in_use;
  Text place;
  char move[24];
  if (row >= 1 && row <= screen_rows) {
    std::snprintf(move, sizeof move, "\x1b[%d;1H", row);
    place.set(move);
  } else if (row == 0) {
    place.set("\r\n");
  } else {
    std::snprintf(move, sizeof move, "\x1b[%d;1H\r\n", screen_rows);
    place.set(move);
  }
  for (int mark = 0; mark < 2; ++mark) {
    Text& t = g_ends[next][mark];
    t.set("");
    t.add(g_give_back);
    t.add(place);
    if (mark) t.add("^C\r\n");
  }
  g_end_in_use = next;
}

void write_end(bool break_mark) {
  const Text& t = g_ends[g_end_in_use][break_mark ? 1 : 0];
  ssize_t ignored = ::write(g_out, t.bytes, t.size);
  (void)ignored;
}

bool take_mode(int in_fd) {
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
  return true;
}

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

bool TerminalSession::begin(int in_fd, int out_fd, const TerminalCaps& caps) {
  if (g_active) return true;
  if (!take_mode(in_fd)) return false;
  g_out = out_fd;
  g_mouse = caps.mouse;
  // Button reports only: the pointer rests over the window all the time,
  // and its motion means nothing here.
  g_start.set(caps.mouse ? "\x1b[?1000h" : "");
  if (caps.mouse && caps.sgr_mouse) g_start.add("\x1b[?1006h");
  g_give_back.set("");
  if (caps.mouse && caps.sgr_mouse) g_give_back.add("\x1b[?1006l");
  if (caps.mouse) g_give_back.add("\x1b[?1000l");
  g_give_back.add("\x1b[0m");
  if (caps.shapes == CursorShapes::decscusr) g_give_back.add("\x1b[0 q");
  if (caps.shapes == CursorShapes::linux_console) g_give_back.add("\x1b[?0c");
  g_give_back.add("\x1b[?25h");
  make_ends(g_end_row, g_screen_rows);
  g_screen = 1;
  g_active = 1;
  host::install_end_handlers();  // an end by signal gives the terminal back
  write_all(out_fd, g_start.bytes, g_start.size);
  return true;
}

bool TerminalSession::begin_keys(int in_fd) {
  if (g_active) return true;
  if (!take_mode(in_fd)) return false;
  g_screen = 0;
  g_mouse = false;
  g_active = 1;
  host::install_end_handlers();
  return true;
}

bool TerminalSession::active() const { return g_active != 0; }

void TerminalSession::set_end_row(int row, int screen_rows) {
  if (row == g_end_row && screen_rows == g_screen_rows) return;
  g_end_row = row;
  g_screen_rows = screen_rows;
  if (g_screen) make_ends(row, screen_rows);
}

void TerminalSession::resume() {
  if (!g_active) return;
  ::tcsetattr(g_in, TCSANOW, &g_raw);
  if (g_screen) write_all(g_out, g_start.bytes, g_start.size);
}

void TerminalSession::end(bool break_mark) {
  if (!g_active) return;
  if (g_screen) {
    const Text& t = g_ends[g_end_in_use][break_mark ? 1 : 0];
    write_all(g_out, t.bytes, t.size);
    if (g_mouse) {
      // Reports the terminal sent before it read "mouse off" may still be
      // on their way; give them a moment to arrive, then throw them away.
      ::tcdrain(g_out);
      struct timespec pause = {0, 30 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }
  ::tcflush(g_in, TCIFLUSH);
  ::tcsetattr(g_in, TCSAFLUSH, &g_saved);
  g_active = 0;
  g_screen = 0;
  g_end_row = 26;
  g_screen_rows = 25;
}

void TerminalSession::suspend() {
  if (!g_active) return;
  if (g_screen) write_end(false);
  ::tcflush(g_in, TCIFLUSH);
  ::tcsetattr(g_in, TCSAFLUSH, &g_saved);
}

void TerminalSession::emergency_end(bool break_mark) {
  if (!g_active) return;
  g_active = 0;
  // write(), tcflush() and tcsetattr() are async-signal-safe.
  if (g_screen) write_end(break_mark);
  ::tcflush(g_in, TCIFLUSH);
  ::tcsetattr(g_in, TCSAFLUSH, &g_saved);
}

}  // namespace kal
