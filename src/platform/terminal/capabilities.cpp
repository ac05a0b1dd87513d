#include "platform/terminal/capabilities.h"

#include <term.h>
#include <unistd.h>

#include <string_view>

namespace kal {

namespace {

// A string capability, empty when the entry has none.
std::string_view string_cap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

}  // namespace

TerminalCaps terminal_caps(const char* term) {
  TerminalCaps caps;
  if (term == nullptr || *term == '\0') {
    caps.colours = 0;
    return caps;
  }
  int error = 0;
  // Only the entry is read; nothing is sent to the terminal.
  if (setupterm(term, STDOUT_FILENO, &error) != 0) return caps;
  int colours = tigetnum("colors");
  caps.colours = colours > 0 ? colours : 0;
  // The Linux console shapes its cursor with ESC [ ? n c, which its entry
  // uses to show the cursor in its normal form.
  const bool linux_console = string_cap("cnorm").find("\x1b[?0c") != std::string_view::npos;
  if (linux_console)
    caps.shapes = CursorShapes::linux_console;
  else if (!string_cap("Ss").empty())
    caps.shapes = CursorShapes::decscusr;
  caps.mouse = !string_cap("kmous").empty();
  caps.sgr_mouse = caps.mouse && !linux_console;
  caps.size_request = !linux_console;
  del_curterm(cur_term);
  return caps;
}

bool terminal_is_monochrome(const char* term, const char* no_color) {
  if (no_color && *no_color) return true;
  return terminal_caps(term).colours < 8;
}

}  // namespace kal
