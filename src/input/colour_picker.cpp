#include "input/colour_picker.h"

#include "input/keys.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"
#include "screen/palette.h"
#include "screen/text_placement.h"
#include "screen/windows.h"
#include "util/format.h"

namespace kal {

namespace {

constexpr char kBlock = glyph::kFullBlock;
constexpr char kMarker = glyph::kSquare;

void draw_markers(int fg, int bg) {
  direct_write(4 * fg + 5, 18, static_cast<std::uint8_t>(fg + 128), Str::of(kMarker));
  direct_write(4 * bg + 25, 21, static_cast<std::uint8_t>(bg + 128), Str::of(kMarker));
}

void clear_markers(int fg, int bg) {
  direct_write(4 * fg + 5, 18, static_cast<std::uint8_t>(fg), Str::of(kBlock));
  direct_write(4 * bg + 25, 21, static_cast<std::uint8_t>(bg), Str::of(kBlock));
}

}  // namespace

std::uint8_t colour_picker(std::uint8_t attr) {
  Console& con = pc().con;
  const std::uint8_t remembered = con.attr();
  open_window("Bitte Farbe auswählen", 3, 17, 77, 23);
  int fg = attr & 15;
  int bg = (attr & attr::kBackgroundBits) >> 4;
  set_colours(palette::kPickerWindow);
  con.clear_window();
  centred_line(18, "--Textfarben--");
  centred_line(21, "--Texthintergrundfarben--");
  const Str text_entry = Str::of('-') + kBlock + '-';
  const Str back_entry = Str::of('=') + kBlock + '=';
  for (int i = 0; i < 16; ++i) direct_write(4 * i + 4, 18, static_cast<std::uint8_t>(i), text_entry);
  for (int i = 0; i < 8; ++i) direct_write(4 * i + 24, 21, static_cast<std::uint8_t>(i), back_entry);
  centred_line(23, "Cursortasten um Farben auszuwählen, ENTER/ESC für Ende.");

  std::uint8_t key = 0;
  do {
    const std::uint8_t plain = con.attr();
    con.set_attr(static_cast<std::uint8_t>(bg * 16 + fg));
    centred_line(20, "Aktuelle Farbeinstellung hat den Wert: $" + hex_digits(con.attr(), 2));
    con.set_attr(plain);
    draw_markers(fg, bg);
    key = read_command_key();
    clear_markers(fg, bg);
    switch (key) {
      case scan::kLeft: case '4': fg = (fg + 15) % 16; break;
      case scan::kRight: case '6': fg = (fg + 1) % 16; break;
      case scan::kUp: case '8': bg = (bg + 7) % 8; break;
      case scan::kDown: case '2': bg = (bg + 1) % 8; break;
      case key::kEscape: case key::kEnter: break;
      default:
        unknown_key_tone();
        break;
    }
  } while (key != key::kEscape && key != key::kEnter);

  const auto chosen = static_cast<std::uint8_t>(bg * 16 + fg);
  close_window();
  con.set_attr(remembered);
  return chosen;
}

}  // namespace kal
