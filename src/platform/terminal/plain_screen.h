#pragma once
// Plain mode (stdin or stdout not a terminal): nothing is drawn while the
// program runs; at the end the last screen goes to stdout as UTF-8 text,
// without trailing blanks and without the empty rows at the bottom. A
// listing's full screens go out as they fill, before each pause.
#include <string>

#include "platform/devices.h"

namespace kal {

class PlainDisplay : public Display {
 public:
  explicit PlainDisplay(int out_fd = -1) : fd_(out_fd) {}
  // Drawing is skipped, but a console change is still a safe point.
  void changed(const Console&) override;
  void flush(const Console&) override;
  void write_out(const Console& con, int rows) override;

 private:
  int fd_;
};

// The screen as text: one line per row, each ended by "\n".
std::string screen_text(const Console& con);
// Rows first..last (0-based) as text, each ended by "\n", trailing blanks dropped.
std::string rows_text(const Console& con, int first, int last);

}  // namespace kal
