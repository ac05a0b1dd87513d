#pragma once
// What the terminal can do, as its terminfo entry tells: how many colours,
// how the cursor takes a shape, whether it reports the mouse. Only the
// question goes to terminfo; the sequences sent are the program's own.

namespace kal {

enum class CursorShapes : unsigned char {
  none,           // the terminal's cursor stays as it is
  decscusr,       // ESC [ n SP q
  linux_console,  // ESC [ ? n c, the Linux console's own
};

struct TerminalCaps {
  int colours = 8;  // below 8: a monochrome screen
  CursorShapes shapes = CursorShapes::none;
  bool mouse = false;      // button reports (mode 1000)
  bool sgr_mouse = false;  // with SGR coordinates (mode 1006)
  // The xterm window-size request may be sent (the Linux console knows none).
  bool size_request = false;
  bool operator==(const TerminalCaps&) const = default;
};

// The capabilities of the terminal type term (TERM). A type that terminfo
// does not know is taken for a colour terminal with nothing else; no type
// at all is a terminal without colours.
TerminalCaps terminal_caps(const char* term);

// True when the terminal should get the monochrome screen (video mode 7):
// NO_COLOR set, no TERM, or a terminal with fewer than 8 colours.
bool terminal_is_monochrome(const char* term, const char* no_color);

}  // namespace kal
