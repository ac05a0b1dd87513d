#include "platform/terminal/display.h"

#include <sys/ioctl.h>

#include "platform/console.h"
#include "platform/host_clock.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/session.h"

namespace kal {

std::string enlarge_request(int cols, int rows) {
  return "Bitte das Terminal auf mindestens 80×25 Zeichen vergrößern (jetzt " +
         std::to_string(cols) + "×" + std::to_string(rows) + ").";
}

int end_row(const Console& con) {
  int last = 0;
  for (int row = con.rows(); row >= 1 && last == 0; --row)
    for (int col = 0; col < Console::kCols; ++col) {
      Cell c = con.cell(col, row - 1);
      // A blank on black shows nothing; a coloured blank is part of a window.
      bool blank = (c.ch == ' ' || c.ch == 0 || c.ch == 255) && (c.attr & 0x70) == 0;
      if (!blank) {
        last = row;
        break;
      }
    }
  int below = last + 1;
  if (!con.cursor_hidden() && con.cursor_row() + 1 > below) below = con.cursor_row() + 1;
  return below;
}

TerminalDisplay::TerminalDisplay(int out_fd, bool monochrome, CursorShapes shapes)
    : fd_(out_fd), writer_(monochrome, shapes) {
  query_size();
}

void TerminalDisplay::ask_to_fit() {
  if (!too_small()) return;
  std::string ask = "\x1b[8;" + std::to_string(rows_ < Console::kRows ? Console::kRows : rows_) + ";" +
                    std::to_string(cols_ < Console::kCols ? Console::kCols : cols_) + "t";
  write_all(fd_, ask.data(), ask.size());
}

void TerminalDisplay::query_size() {
  struct winsize ws {};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols_ = ws.ws_col;
    rows_ = ws.ws_row;
  } else {
    cols_ = Console::kCols;  // size unknown: assume the screen fits
    rows_ = Console::kRows;
  }
}

void TerminalDisplay::resized() {
  query_size();
  writer_.invalidate();
  too_small_shown_ = false;
  drawn_once_ = false;
  if (con_) draw(*con_);
}

void TerminalDisplay::changed(const Console& con) {
  con_ = &con;
  std::uint64_t now = monotonic_ms();
  if (poll_input && now - last_poll_ >= kFrameIntervalMs) {
    last_poll_ = now;
    poll_input();  // a safe point too: may end the program on Ctrl-Break
  } else if (host::signal_pending()) {
    host::service();
  }
  if (con.generation() == drawn_gen_ && drawn_once_) return;
  if (now - last_draw_ < kFrameIntervalMs) return;
  draw(con);
}

void TerminalDisplay::flush(const Console& con) {
  con_ = &con;
  if (con.generation() == drawn_gen_ && drawn_once_) return;
  draw(con);
}

void TerminalDisplay::draw(const Console& con) {
  last_draw_ = monotonic_ms();
  drawn_gen_ = con.generation();
  drawn_once_ = true;
  if (too_small()) {
    TerminalSession::set_end_row(0);
    if (!too_small_shown_) {
      std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l" + enlarge_request(cols_, rows_);
      write_all(fd_, out.data(), out.size());
      too_small_shown_ = true;
      writer_.invalidate();
    }
    return;
  }
  std::string out = writer_.frame(con, rows_);
  if (!out.empty()) write_all(fd_, out.data(), out.size());
  const int shown = con.rows() < rows_ ? con.rows() : rows_;
  const int below = end_row(con);
  TerminalSession::set_end_row(below > shown + 1 ? shown + 1 : below, shown);
}

}  // namespace kal
