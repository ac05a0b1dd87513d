#pragma once
// The terminal while the program owns it: raw mode, and in terminal mode
// the mouse's button reports; and the way back on every end (normal end,
// error, signal, crash): mode restored, mouse reports off, colours reset,
// the cursor shown in its usual shape on the row below the last row
// written, and input still pending thrown away. In plain mode with keys
// from a terminal only the mode is taken and given back; nothing is
// written, as stdout is the user's file.
#include <termios.h>

#include "platform/terminal/capabilities.h"

namespace kal {

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession() { end(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Terminal mode: raw mode on in_fd, the mouse reports that caps allow
  // asked for on out_fd. False (and nothing changed) when in_fd is no
  // terminal.
  bool begin(int in_fd, int out_fd, const TerminalCaps& caps);
  // Plain mode with a terminal on stdin: its keys are read raw.
  bool begin_keys(int in_fd);
  // Gives the terminal back; does nothing when not begun or already ended.
  // break_mark: the program ends by Ctrl-Break, so "^C" and a line end
  // follow, as DOS writes them.
  void end(bool break_mark = false);
  bool active() const;
  // After the process was stopped and continued: the shell may have put
  // its own mode back, so raw mode and mouse reports are set again.
  void resume();

  // Where the end leaves the cursor, given by the display after each
  // frame of screen_rows rows: 1 to screen_rows that row, screen_rows + 1
  // below the screen (its last row and a line end, which scrolls a
  // terminal of that many rows by one), 0 the line after what the terminal
  // shows (the request to enlarge it).
  static void set_end_row(int row, int screen_rows = 25);

  // The same as end() from a signal handler: async-signal-safe calls only,
  // and no waiting for late mouse reports.
  static void emergency_end(bool break_mark);
  // Before the process stops (SIGTSTP): the shell gets the terminal as it
  // gets it at the end, from a signal handler; resume() takes it back.
  static void suspend();
};

// Writes all bytes, riding out interruptions and short writes. False when
// the terminal (or the file or pipe) is gone.
bool write_all(int fd, const char* data, unsigned long size);

}  // namespace kal
