// The two prompts around the line editor: the short input (names and the
// margin, Escape ends the run) and the file-name input (F1 opens the
// file browser).
#include "input/file_browser.h"
#include "input/keys.h"
#include "input/line_editor.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"
#include "screen/palette.h"

namespace kal {

namespace {
constexpr int kHelpRow = 13;
constexpr std::uint8_t kNameMax = 255;  // a name as long as the program's strings
using key::kEscape, scan::kF1;

// The keys a field takes, on the help row.
void key_help(int col, const Str& text) {
  set_colours(palette::kKeyHelp);
  pc().con.gotoxy(col, kHelpRow);
  pc().con.write(text);
}

}  // namespace

void short_field_input(const Str& initial, Str& result) {
  Console& con = pc().con;
  const std::uint8_t kept = con.attr();
  const int x = con.where_x();
  const int y = con.where_y();

  // The two triangles are the Left and Right keys.
  key_help(3, "Tasten: ESC, Crtl-Y, " + Str::of(glyph::kPointerLeft) + ' ' + Str::of(glyph::kPointerRight) +
                  ", Insert, Delete, Backspace und Enter");

  result = edit_line(initial, 8, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  if (last_key() == kEscape) user_abort_now();

  con.set_attr(kept);
  con.gotoxy(x, y);
  con.clear_eol();
  set_colours(palette::kEntered);
  con.writeln(result);
  con.set_attr(kept);
}

void file_name_input(const Str& initial, Str& result) {
  Console& con = pc().con;
  const std::uint8_t kept = con.attr();
  const int x = con.where_x();
  const int y = con.where_y();

  key_help(1, "Tasten: ESC, Crtl-Y, Insert, DEL, Backspace, Enter, F1 : Auswählen");

  // The field reaches to column 70; a cursor beyond that still gets a
  // one-character field instead of a width that wraps below zero. A name
  // longer than the field scrolls through it.
  const int columns = x < 70 ? 70 - x : 1;
  result = edit_line(initial, kNameMax, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                     static_cast<std::uint8_t>(columns));

  con.set_attr(kept);
  con.gotoxy(1, kHelpRow);
  con.clear_eol();
  con.gotoxy(x, y);
  con.clear_eol();

  if (last_key() == kF1) {
    const std::uint16_t min = con.packed_window_top_left();
    const std::uint16_t max = con.packed_window_bottom_right();
    con.window(1, 1, Console::kCols, Console::kRows);
    result = file_browser("*.*", 30, 7, 12);
    con.set_packed_window(min, max);
  }

  // The name stays on its row, as far as the field reaches: the questions
  // below keep their rows whatever its length.
  set_colours(palette::kEntered);
  con.gotoxy(x, y);
  con.clear_eol();
  con.write_glyphs(result.substr(0, static_cast<std::size_t>(columns)));
  con.writeln();
  con.set_attr(kept);
}

}  // namespace kal
