#include "platform/terminal/capabilities.h"

#include <dlfcn.h>
#include <term.h>
#include <unistd.h>

#include <string_view>

namespace kal {

namespace {

// libtinfo, opened when a terminal's capabilities are first asked for: a
// run in plain mode never needs it, and is spared loading it at start.
struct Terminfo {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::tigetnum) tigetnum = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::set_curterm) set_curterm = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;
  bool usable() const { return setupterm && tigetnum && tigetstr && set_curterm && del_curterm; }
};

template <class F>
void bind(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
}

const Terminfo& terminfo() {
  static const Terminfo loaded = [] {
    Terminfo t;
    if (void* library = dlopen(KALVISTO_TINFO_SONAME, RTLD_LAZY | RTLD_LOCAL)) {
      bind(library, "setupterm", t.setupterm);
      bind(library, "tigetnum", t.tigetnum);
      bind(library, "tigetstr", t.tigetstr);
      bind(library, "set_curterm", t.set_curterm);
      bind(library, "del_curterm", t.del_curterm);
    }
    return t;
  }();
  return loaded;
}

// A string capability, empty when the entry has none.
std::string_view string_cap(const Terminfo& ti, const char* name) {
  char* s = ti.tigetstr(name);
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
  // Without the library every type is one that terminfo does not know.
  const Terminfo& ti = terminfo();
  if (!ti.usable()) return caps;
  int error = 0;
  // Only the entry is read; nothing is sent to the terminal.
  if (ti.setupterm(term, STDOUT_FILENO, &error) != 0) return caps;
  int colours = ti.tigetnum("colors");
  caps.colours = colours > 0 ? colours : 0;
  // The Linux console shapes its cursor with ESC [ ? n c, which its entry
  // uses to show the cursor in its normal form.
  const bool linux_console = string_cap(ti, "cnorm").find("\x1b[?0c") != std::string_view::npos;
  if (linux_console)
    caps.shapes = CursorShapes::linux_console;
  else if (!string_cap(ti, "Ss").empty())
    caps.shapes = CursorShapes::decscusr;
  caps.mouse = !string_cap(ti, "kmous").empty();
  caps.sgr_mouse = caps.mouse && !linux_console;
  caps.size_request = !linux_console;
  // The entry just set up is the current one; set_curterm hands it back.
  ti.del_curterm(ti.set_curterm(nullptr));
  return caps;
}

bool terminal_is_monochrome(const char* term, const char* no_color) {
  if (no_color && *no_color) return true;
  return terminal_caps(term).colours < 8;
}

}  // namespace kal
