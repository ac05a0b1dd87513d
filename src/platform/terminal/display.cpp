#include "platform/terminal/display.h"

#include <sys/ioctl.h>

#include "platform/console.h"
#include "platform/host_clock.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/session.h"
#include "platform/utf8.h"

namespace kal {

std::string enlarge_request(int cols, int rows) {
  return "Bitte das Terminal auf mindestens 80×25 Zeichen vergrößern (jetzt " +
         std::to_string(cols) + "×" + std::to_string(rows) + "). Strg-C beendet";
}

// The text broken at blanks into lines of at most cols columns (a word
// longer than that is left to the terminal), joined by CR LF.
std::string fitted(const std::string& text, int cols) {
  std::string out, line;
  int line_cols = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(i, end - i);
    int word_cols = static_cast<int>(utf8_characters(word));  // one column a character
    if (line_cols > 0 && line_cols + 1 + word_cols > cols) {
      out += line + "\r\n";
      line.clear();
      line_cols = 0;
    }
    if (line_cols > 0) {
      line += ' ';
      ++line_cols;
    }
    line += word;
    line_cols += word_cols;
    i = end + 1;
  }
  return out + line;
}

// xterm ignores the request unless its resource allows it (Debian ships
// it off); other terminals are enlarged by hand.
const char* const kEnlargeHint =
    "xterm: mit XTerm*allowWindowOps: true vergrößert es sich selbst, sonst das Fenster von Hand vergrößern";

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
    : clock(monotonic_ms), fd_(out_fd), writer_(monochrome, shapes) {
  query_size();
}

void TerminalDisplay::ask_to_fit() {
  if (!too_small()) return;
  std::string ask = "\x1b[8;" + std::to_string(rows_ < Console::kRows ? Console::kRows : rows_) + ";" +
                    std::to_string(cols_ < Console::kCols ? Console::kCols : cols_) + "t";
  write_all(fd_, ask.data(), ask.size());
  asked_at_ = clock();
  asked_cols_ = cols_;
  asked_rows_ = rows_;
}

std::optional<std::uint64_t> TerminalDisplay::hint_due() const {
  // A size that changed was the user's doing: the hint is not needed.
  if (!asked_at_ || hint_shown_ || !too_small() || cols_ != asked_cols_ || rows_ != asked_rows_) return {};
  return *asked_at_ + kHintAfterMs;
}

// The request, and the hint once it is due; once shown, the hint stays
// with every request drawn anew.
void TerminalDisplay::show_request() {
  TerminalSession::set_end_row(0);
  std::string out;
  if (!too_small_shown_) {
    out = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l" + fitted(enlarge_request(cols_, rows_), cols_);
    if (hint_shown_) out += "\r\n" + fitted(kEnlargeHint, cols_);
    too_small_shown_ = true;
    writer_.invalidate();
  }
  if (auto due = hint_due(); due && clock() >= *due) {
    out += "\r\n" + fitted(kEnlargeHint, cols_);
    hint_shown_ = true;
  }
  if (!out.empty()) write_all(fd_, out.data(), out.size());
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
  std::uint64_t now = clock();
  if (input && now - last_poll_ >= kFrameIntervalMs) {
    last_poll_ = now;
    input->take();  // a safe point too: may end the program on Ctrl-Break
  } else if (host::signal_pending()) {
    host::service();
  }
  if (con.generation() == drawn_gen_ && drawn_once_) return;
  if (now - last_draw_ < kFrameIntervalMs) return;
  draw(con);
}

void TerminalDisplay::flush(const Console& con) {
  con_ = &con;
  if (con.generation() == drawn_gen_ && drawn_once_) {
    if (too_small()) show_request();  // the hint may have come due
    return;
  }
  draw(con);
}

void TerminalDisplay::draw(const Console& con) {
  last_draw_ = clock();
  drawn_gen_ = con.generation();
  drawn_once_ = true;
  if (too_small()) {
    show_request();
    return;
  }
  std::string out = writer_.frame(con, rows_);
  if (!out.empty()) write_all(fd_, out.data(), out.size());
  const int shown = con.rows() < rows_ ? con.rows() : rows_;
  const int below = end_row(con);
  TerminalSession::set_end_row(below > shown + 1 ? shown + 1 : below, shown);
}

}  // namespace kal
