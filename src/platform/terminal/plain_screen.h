#pragma once
// Plain mode (stdin or stdout not a terminal): nothing is drawn while the
// program runs; at the end the last screen goes to stdout as UTF-8 text,
// without trailing blanks and without the empty rows at the bottom.
#include <string>

#include "platform/devices.h"

namespace kal {

class PlainDisplay : public Display {
 public:
  // Drawing is skipped, but a console change is still a safe point.
  void changed(const Console&) override;
  void flush(const Console&) override;
};

// The screen as text: one line per row, each ended by "\n".
std::string screen_text(const Console& con);

}  // namespace kal
