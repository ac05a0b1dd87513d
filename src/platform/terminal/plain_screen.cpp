#include "platform/terminal/plain_screen.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "platform/terminal/session.h"
#include "platform/terminal/signals.h"

namespace kal {

// Asked on every console change, so a long conversion costs no system call
// per line; a signal is still noticed at the next change.
void PlainDisplay::changed(const Console&) {
  if (host::signal_pending()) host::service();
}
void PlainDisplay::flush(const Console&) { host::service(); }

void PlainDisplay::write_out(const Console& con, int rows) {
  int last = con.cursor_row() - 1;
  if (last >= Console::kRows) last = Console::kRows - 1;
  int first = last - rows + 1;
  if (first < 0) first = 0;
  if (fd_ < 0 || rows <= 0 || last < first) return;
  std::string text = rows_text(con, first, last);
  // A reader that went away early takes nothing from the run: it goes on.
  write_all(fd_, text.data(), text.size());
}

std::string rows_text(const Console& con, int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) {
    int end = Console::kCols;
    auto blank = [&](int col) {
      std::uint8_t c = con.cell(col, row).ch;
      return c == ' ' || c == 0 || c == 255;
    };
    while (end > 0 && blank(end - 1)) --end;
    for (int col = 0; col < end; ++col) {
      std::uint8_t c = con.cell(col, row).ch;
      append_utf8(out, c == 0 ? U' ' : kCp437ToUnicode[c]);
    }
    out += '\n';
  }
  return out;
}

std::string screen_text(const Console& con) {
  std::string out = rows_text(con, 0, con.rows() - 1);
  // Empty rows at the bottom are dropped.
  std::size_t keep = out.size();
  while (keep > 0 && out[keep - 1] == '\n' && (keep == 1 || out[keep - 2] == '\n')) --keep;
  out.resize(keep);
  return out;
}

}  // namespace kal
