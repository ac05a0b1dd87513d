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

TerminalDisplay::TerminalDisplay(int out_fd, bool monochrome)
    : fd_(out_fd), writer_(monochrome) {
  query_size();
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
  if (cols_ < Console::kCols || rows_ < Console::kRows) {
    if (!too_small_shown_) {
      std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l" + enlarge_request(cols_, rows_);
      write_all(fd_, out.data(), out.size());
      too_small_shown_ = true;
      writer_.invalidate();
    }
    return;
  }
  std::string out = writer_.frame(con);
  if (!out.empty()) write_all(fd_, out.data(), out.size());
}

}  // namespace kal
