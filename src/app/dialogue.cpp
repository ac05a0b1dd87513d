/*
 * Leads the user through the questions before a conversion. run_program calls source_step, then
 * target_step unless exactly two parameters came, then options_step and summary. The two colours
 * travel through the shared settings record, so summary must follow options_step; the margin is
 * handed on as a return value. Escape at a file name leaves through user_abort, which halts.
 */
#include "app/dialogue.h"

#include <cstdint>

#include "app/main_flow.h"
#include "app/settings.h"
#include "input/colour_picker.h"
#include "input/keys.h"
#include "input/line_editor.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"
#include "screen/palette.h"
#include "util/format.h"

namespace kal {

namespace {

constexpr int kMarginMax = 20;

// One summary line with its colour sample: " Farbe " in the attribute itself.
void attribute_line(const Str& label, std::uint8_t attr) {
  Console& con = pc().con;
  // The value appears in decimal and hex, so 112 reads "112 = (70h)".
  con.write(label + decimal(attr) + " = (" + hex_digits(attr, 2) + "h) = ");
  std::uint8_t kept = con.attr();
  con.set_attr(attr);
  con.writeln(" Farbe ");
  // Without this the next summary line would inherit the sample's colours.
  con.set_attr(kept);
}

}  // namespace

// The low 16 bits are read as signed before the limits apply: a parsed 65541 becomes 5, 25 becomes
// 20, and 40000 becomes -25536 and so 0.
int parse_margin(const Str& text) {
  auto v = parse_number(text, false);
  if (!v) return 0;
  auto m = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(*v) & 0xFFFF));
  if (m > kMarginMax) return kMarginMax;
  if (m < 0) return 0;
  return m;
}

void source_step(int param_count, Str& source) {
  Console& con = pc().con;
  if (param_count == 0) {
    con.writeln("Kalvisto [InFile] [OutFile]");
    con.writeln(Str("Bitte Quell- und Zieldatei eingeben.") + '\n');
  }
  set_colours(palette::kQuestion);
  // With parameters source stays untouched; run_program fills it from the first one.
  if (param_count == 0) {
    con.write("Quelldatei      : ");
    file_name_input(settings().source, source);
    if (last_key() == key::kEscape) user_abort();
  }
}

void target_step(Str& target) {
  pc().con.write("Zieldatei [.COM]: ");
  file_name_input(settings().target, target);
  if (last_key() == key::kEscape) user_abort();
}

int options_step() {
  Console& con = pc().con;
  Settings& s = settings();
  con.write("Länge für linken Rand (0..20) : ");
  Str text;
  // The field starts from the stored margin.
  short_field_input(remove_blanks(format_int(s.margin)), text);
  int margin = parse_margin(text);

  con.write("Farbattribut für Schrift      : ");
  s.text_attr = colour_picker(s.text_attr);
  con.writeln("$" + hex_digits(s.text_attr, 2));

  con.write("Farbattribut für Hilfslinie   : ");
  s.status_attr = colour_picker(s.status_attr);
  return margin;
}

Str summary(const Str& source, const Str& target, int margin) {
  Console& con = pc().con;
  const Settings& s = settings();
  con.high_video();
  con.clear_window();
  con.writeln();
  set_colours(palette::kSummary);
  // Names whole, however long, and each character as its glyph.
  con.write("Quelldatei      : ");
  con.write_glyphs(source);
  con.writeln();
  con.write("Zieldatei       : ");
  con.write_glyphs(target);
  con.writeln();
  con.writeln("Rand gewählt    : " + decimal(margin));
  attribute_line("Schriftattribut : ", s.text_attr);
  attribute_line("Statusattribut  : ", s.status_attr);
  set_colours(palette::kProgress);
  // A negative margin cast to size_t would ask for a huge prefix, hence the floor of 0.
  Str prefix = Str::blanks(static_cast<std::size_t>(margin < 0 ? 0 : margin));
  con.writeln();
  return prefix;
}

}  // namespace kal
