#include "screen/line_input.h"

#include "platform/pc.h"

namespace kal {

namespace {
constexpr std::size_t kMaxLine = 127;  // the DOS line buffer's room
}

Str read_line() {
  Pc& m = pc();
  Str line;
  for (;;) {
    if (m.kbd.ended()) return line;
    m.con.flush();
    std::uint8_t k = m.kbd.read_key();
    if (k == 13) return line;
    if (k == 0) {  // an extended key: its scan code is no character
      m.kbd.read_key();
      continue;
    }
    if (k == 8) {
      if (!line.empty()) {
        line.erase(line.size() - 1);
        m.con.write(Str("\b \b"));
      }
      continue;
    }
    if (k == 27) {  // Escape drops what was typed
      while (!line.empty()) {
        line.erase(line.size() - 1);
        m.con.write(Str("\b \b"));
      }
      continue;
    }
    if (k < 32 || line.size() >= kMaxLine) continue;
    line += static_cast<char>(k);
    m.con.write(static_cast<char>(k));
  }
}

}  // namespace kal
