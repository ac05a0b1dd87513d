#include "platform/terminal/frame_writer.h"

#include "platform/cp437.h"

namespace kal {

namespace {

// PC colour numbers put blue in bit 0 and red in bit 2; ANSI the other way.
int ansi_colour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

std::string colour_sgr(std::uint8_t a) {
  std::string s = "\x1b[0;";
  if (a & 0x80) s += "5;";
  int fg = ansi_colour(a & 7);
  s += std::to_string((a & 8) ? 90 + fg : 30 + fg);
  s += ';';
  s += std::to_string(40 + ansi_colour((a >> 4) & 7));
  s += 'm';
  return s;
}

// The monochrome adapter: 00h/08h/80h/88h show nothing, black on light
// grey is reverse video, blue foreground is underlined, bit 3 is bright.
std::string mono_sgr(std::uint8_t a, bool& visible) {
  int fg = a & 7, bg = (a >> 4) & 7;
  visible = !(fg == 0 && bg == 0);
  std::string s = "\x1b[0";
  if (fg == 0 && bg == 7) {
    s += ";7";
  } else if (visible) {
    if (a & 8) s += ";1";
    if (fg == 1) s += ";4";
  }
  if (visible && (a & 0x80)) s += ";5";
  s += 'm';
  return s;
}

}  // namespace

int cursor_shape(std::uint8_t start, std::uint8_t end) {
  start &= 0x1F;
  end &= 0x1F;
  // A cursor that starts in the lower half of its lines is an underline.
  if (start <= end && start * 2 > end) return 3;
  return 1;
}

FrameWriter::FrameWriter(bool monochrome, CursorShapes shapes) : mono_(monochrome), shapes_(shapes) {
  for (int a = 0; a < 256; ++a) {
    bool visible = true;
    sgr_[a] = mono_ ? mono_sgr(static_cast<std::uint8_t>(a), visible)
                    : colour_sgr(static_cast<std::uint8_t>(a));
    visible_[a] = visible;
  }
}

void FrameWriter::move_to(std::string& out, int col, int row) {
  if (col == term_col_ && row == term_row_) return;
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(col + 1);
  out += 'H';
  term_col_ = col;
  term_row_ = row;
}

std::string FrameWriter::frame(const Console& con, int max_rows) {
  std::string out;
  const int rows = con.rows() < max_rows ? con.rows() : max_rows;
  const std::size_t cells = static_cast<std::size_t>(rows) * Console::kCols;
  bool whole = !valid_ || last_.size() != cells;
  if (whole) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    term_col_ = term_row_ = 0;
    term_sgr_ = -1;
    cursor_shown_ = cursor_shape_ = -1;
    last_.assign(cells, Cell{});
  }
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < Console::kCols; ++col) {
      std::size_t i = static_cast<std::size_t>(row) * Console::kCols + col;
      Cell c = con.cell(col, row);
      if (!whole && c == last_[i]) continue;
      last_[i] = c;
      // Monochrome attributes that draw alike need no new SGR: compare the
      // sequences, which the table holds once per attribute.
      move_to(out, col, row);
      const std::string& s = sgr_[c.attr];
      if (term_sgr_ < 0 || s != sgr_[term_sgr_]) {
        out += s;
        term_sgr_ = c.attr;
      }
      std::uint8_t ch = visible_[c.attr] ? c.ch : ' ';
      append_utf8(out, ch == 0 ? U' ' : kCp437ToUnicode[ch]);
      ++term_col_;
      // At the right edge the terminal holds a pending wrap, and the glyphs
      // of codes 1-31 and 127 are drawn wide by some fonts: place anew.
      if (term_col_ >= Console::kCols || (ch > 0 && ch < 32) || ch == 127) term_col_ = -1;
    }
  }
  valid_ = true;

  int col = con.cursor_col(), row = con.cursor_row();
  bool shown = !con.cursor_hidden() && (con.cursor_start() & 0x20) == 0 && col >= 0 &&
               col < Console::kCols && row >= 0 && row < rows;
  if (shown) {
    move_to(out, col, row);
    int shape = cursor_shape(con.cursor_start(), con.cursor_end());
    if (shape != cursor_shape_) {
      if (shapes_ == CursorShapes::decscusr)
        out += "\x1b[" + std::to_string(shape) + " q";
      else if (shapes_ == CursorShapes::linux_console)
        out += shape == 3 ? "\x1b[?2c" : "\x1b[?6c";  // underline, full block
      cursor_shape_ = shape;
    }
    if (cursor_shown_ != 1) out += "\x1b[?25h";
  } else if (cursor_shown_ != 0) {
    out += "\x1b[?25l";
  }
  cursor_shown_ = shown ? 1 : 0;
  return out;
}

}  // namespace kal
