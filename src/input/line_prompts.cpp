// The two prompts around the line editor: the short input (names and the
// margin, Escape ends the run) and the file-name input (F1 opens the
// file browser).
#include "input/file_browser.h"
#include "input/keys.h"
#include "input/line_editor.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"

namespace kal {

namespace {
constexpr int kHelpRow = 13;
using key::kEscape, scan::kF1;
}  // namespace

void short_input(const Str& initial, Str& result) {
  Console& con = pc().con;
  const std::uint8_t kept = con.attr();
  const int x = con.where_x();
  const int y = con.where_y();

  set_foreground(15);
  con.gotoxy(3, kHelpRow);
  // The two triangles are the Left and Right keys.
  con.write("Tasten: ESC, Crtl-Y, " + Str::of(glyph::kPointerLeft) + ' ' + Str::of(glyph::kPointerRight) +
            ", Insert, Delete, Backspace und Enter");

  result = edit_line(initial, 8, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  if (last_key() == kEscape) user_abort_now();

  con.set_attr(kept);
  con.gotoxy(x, y);
  con.clear_eol();
  set_foreground(15);
  con.writeln(result);
  con.set_attr(kept);
}

void file_name_input(const Str& initial, Str& result) {
  Console& con = pc().con;
  const std::uint8_t kept = con.attr();
  const int x = con.where_x();
  const int y = con.where_y();

  con.text_color(15);
  con.gotoxy(1, kHelpRow);
  con.write("Tasten: ESC, Crtl-Y, Insert, DEL, Backspace, Enter, F1 : Auswählen");

  // The field reaches to column 70; a cursor beyond that still gets a
  // one-character field instead of a length that wraps below zero.
  const int max_len = x < 70 ? 70 - x : 1;
  result = edit_line(initial, static_cast<std::uint8_t>(max_len), static_cast<std::uint8_t>(x),
                     static_cast<std::uint8_t>(y));

  con.set_attr(kept);
  con.gotoxy(1, kHelpRow);
  con.clear_eol();
  con.gotoxy(x, y);
  con.clear_eol();

  if (last_key() == kF1) {
    const std::uint16_t min = con.wind_min();
    const std::uint16_t max = con.wind_max();
    con.window(1, 1, Console::kCols, Console::kRows);
    result = file_browser("*.*", 30, 7, 12);
    con.set_wind(min, max);
  }

  con.text_color(15);
  con.gotoxy(x, y);
  con.clear_eol();
  con.writeln(result);
  con.set_attr(kept);
}

}  // namespace kal
