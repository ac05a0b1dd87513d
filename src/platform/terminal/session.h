#pragma once
// The terminal while the program owns it: raw mode, mouse reports on; and
// the way back on every end (normal end, error, signal, crash): mode
// restored, mouse reports off, colours reset, cursor shown in its usual
// shape below the 25 rows, and input still pending thrown away.
#include <termios.h>

namespace kal {

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession() { end(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Raw mode on in_fd, mouse reports asked for on out_fd. False (and
  // nothing changed) when in_fd is no terminal.
  bool begin(int in_fd, int out_fd);
  // Gives the terminal back; does nothing when not begun or already ended.
  void end();
  bool active() const;
  // After the process was stopped and continued: the shell may have put
  // its own mode back, so raw mode and mouse reports are set again.
  void resume();

  // The same from a crash-signal handler: async-signal-safe calls only,
  // and no waiting for late mouse reports.
  static void emergency_end();
  // Before the process stops (SIGTSTP): the shell gets the terminal as it
  // gets it at the end, from a signal handler; resume() takes it back.
  static void suspend();
};

// Writes all bytes, riding out interruptions and short writes. False when
// the terminal is gone.
bool write_all(int fd, const char* data, unsigned long size);

}  // namespace kal
