// What terminfo says the terminal types can do, and what the program makes
// of it: colours, the cursor-shape sequences, mouse reports, the size request.
#include "platform/terminal/capabilities.h"

#include <gtest/gtest.h>

namespace kal {
namespace {

TEST(TerminalCaps, FromTheTerminfoEntry) {
  struct Case {
    const char* term;
    TerminalCaps caps;
  };
  using enum CursorShapes;
  const Case cases[] = {
      {"xterm-256color", {256, decscusr, true, true, true}},
      {"xterm", {8, decscusr, true, true, true}},
      {"tmux-256color", {256, decscusr, true, true, true}},
      // No cursor-shape capability in the entry: the cursor is left alone.
      {"screen", {8, none, true, true, true}},
      // The Linux console: its own cursor sequence, the old mouse reports
      // only, and no window-size request, which it does not know.
      {"linux", {8, linux_console, true, false, false}},
      {"xterm-mono", {0, none, true, true, true}},
      {"vt100", {0, none, false, false, true}},
      {"dumb", {0, none, false, false, true}},
      // Unknown to terminfo: colours, and nothing else is risked.
      {"no-such-terminal", {8, none, false, false, false}},
      {"", {0, none, false, false, false}},
      {nullptr, {0, none, false, false, false}},
  };
  for (const auto& c : cases) {
    TerminalCaps got = terminal_caps(c.term);
    const char* name = c.term ? c.term : "(unset)";
    EXPECT_EQ(got.colours, c.caps.colours) << name;
    EXPECT_EQ(got.shapes, c.caps.shapes) << name;
    EXPECT_EQ(got.mouse, c.caps.mouse) << name;
    EXPECT_EQ(got.sgr_mouse, c.caps.sgr_mouse) << name;
    EXPECT_EQ(got.size_request, c.caps.size_request) << name;
  }
}

}  // namespace
}  // namespace kal
