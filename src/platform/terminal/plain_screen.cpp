#include "platform/terminal/plain_screen.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/signals.h"

namespace kal {

// Asked on every console change, so a long conversion costs no system call
// per line; a signal is still noticed at the next change.
void PlainDisplay::changed(const Console&) {
  if (host::signal_pending()) host::service();
}
void PlainDisplay::flush(const Console&) { host::service(); }

std::string screen_text(const Console& con) {
  std::string out;
  std::size_t keep = 0;  // length of out up to the last row with text
  for (int row = 0; row < Console::kRows; ++row) {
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
    if (end > 0) keep = out.size();
  }
  out.resize(keep);
  return out;
}

}  // namespace kal
