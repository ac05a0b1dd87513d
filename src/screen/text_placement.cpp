#include "screen/text_placement.h"

#include "platform/pc.h"
#include "platform/pc_codes.h"

namespace kal {

namespace {

constexpr int kCells = Console::kCols * Console::kRows;

// Stores the text into consecutive cells from start on; a cell past the end
// of the screen ends the text. No retrace wait: the host has no such port,
// and the stored cells are the same either way.
void store_run(int start, std::uint8_t attr, const Str& text) {
  Console& con = pc().con;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int index = start + static_cast<int>(i);
    if (index >= kCells) break;
    if (index >= 0) con.poke(index, Cell{text[i], attr});
  }
}

}  // namespace

void direct_write(int col0, int row0, std::uint8_t attr, const Str& text) {
  if (text.empty()) return;
  // Column and row are bytes on the PC; a caller's -1 is column 255.
  int col = col0 & 0xFF, row = row0 & 0xFF;
  store_run(row * Console::kCols + col, attr, text);
}

void centred_line(int row1, const Str& text) {
  int col = (Console::kCols - static_cast<int>(text.size())) / 2;
  direct_write(col, row1 - 1, pc().con.attr(), text);
}

void blank_fill(int x1, int y1, int x2, int y2) {
  if (x2 < x1) return;  // an empty text writes nothing in any row
  Str blanks = Str::blanks(static_cast<std::size_t>(x2 - x1 + 1));
  for (int y = y1; y <= y2; ++y) direct_write(x1 - 1, y - 1, pc().con.attr(), blanks);
}

void plain_direct_write(int col1, int row1, const Str& text) {
  if (text.empty()) return;
  store_run((row1 - 1) * Console::kCols + (col1 - 1), pc().con.attr(), text);
}

void double_frame(int x1, int y1, int x2, int y2) {
  if (y2 <= y1 || x2 < x1) return;
  Console& con = pc().con;
  Str edge = x2 - x1 - 1 > 0 ? Str::of(glyph::kDoubleHorizontal, static_cast<std::size_t>(x2 - x1 - 1)) : Str{};
  con.gotoxy(x1, y1);
  con.write(glyph::kDoubleTopLeft);
  con.gotoxy(x1 + 1, y1);
  con.write(edge);
  con.gotoxy(x2, y1);
  con.write(glyph::kDoubleTopRight);
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    plain_direct_write(x1, y, Str::of(glyph::kDoubleVertical));
    plain_direct_write(x2, y, Str::of(glyph::kDoubleVertical));
  }
  plain_direct_write(x1, y2, Str::of(glyph::kDoubleBottomLeft));
  con.gotoxy(x1 + 1, y2);
  con.write(edge);
  con.gotoxy(x2, y2);
  con.write(glyph::kDoubleBottomRight);
}

}  // namespace kal
