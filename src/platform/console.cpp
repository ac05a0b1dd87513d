#include "platform/console.h"

#include "platform/devices.h"

namespace kal {

namespace {
// The window set as data (set_packed_window) is not checked, so every cell access
// keeps to the screen itself.
bool on_screen(int x, int y) {
  return x >= 1 && x <= Console::kCols && y >= 1 && y <= Console::kRows;
}
}  // namespace

Console::Console(int start_mode) : mode_(start_mode) {
  for (auto& c : cells_) c = Cell{' ', 7};
}

void Console::touched() {
  ++gen_;
  if (display_) display_->changed(*this);
}

void Console::poke(int index, Cell c) {
  if (index < 0 || index >= kCols * rows_) return;
  if (index < kCols * kRows)
    cells_[index] = c;
  else
    below_[index - kCols * kRows] = c;
  touched();
}

void Console::set_rows(int n) {
  if (n < kRows) n = kRows;
  if (n > kMaxRows) n = kMaxRows;
  if (n == rows_) return;
  rows_ = n;
  below_.assign(static_cast<std::size_t>(kCols) * (n - kRows), Cell{' ', normal_});
  touched();
}

void Console::load(const Screen& s) {
  cells_ = s;
  touched();
}

void Console::set_colour_text_mode() {
  mode_ = 3;
  rows_ = kRows;  // setting a mode gives 25 rows, as on the PC
  below_.clear();
  wx1_ = 1;
  wy1_ = 1;
  wx2_ = kCols;
  wy2_ = kRows;
  attr_ = normal_;
  clear_window();
}

void Console::window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || x1 > x2 || x2 > kCols || y1 < 1 || y1 > y2 || y2 > kRows) return;
  wx1_ = x1;
  wy1_ = y1;
  wx2_ = x2;
  wy2_ = y2;
  cx_ = x1;
  cy_ = y1;
  touched();
}

void Console::set_packed_window(std::uint16_t top_left, std::uint16_t bottom_right) {
  wx1_ = (top_left & 0xFF) + 1;
  wy1_ = (top_left >> 8) + 1;
  wx2_ = (bottom_right & 0xFF) + 1;
  wy2_ = (bottom_right >> 8) + 1;
}

void Console::clear_rect(int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (x >= 1 && x <= kCols && y >= 1 && y <= kRows)
        cells_[(y - 1) * kCols + (x - 1)] = Cell{' ', attr_};
}

void Console::clear_window() {
  clear_rect(wx1_, wy1_, wx2_, wy2_);
  cx_ = wx1_;
  cy_ = wy1_;
  touched();
}

void Console::clear_eol() {
  if (cy_ < wy1_ || cy_ > wy2_) return;
  // A cursor placed left of the window (BIOS call) still clears only inside it.
  clear_rect(cx_ < wx1_ ? wx1_ : cx_, cy_, wx2_, cy_);
  touched();
}

void Console::scroll_up(int top, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = wx1_; x <= wx2_; ++x)
      if (on_screen(x, y) && on_screen(x, y + 1))
        cells_[(y - 1) * kCols + (x - 1)] = cells_[y * kCols + (x - 1)];
  clear_rect(wx1_, bottom, wx2_, bottom);
}

void Console::insert_row() {
  if (cy_ < wy1_ || cy_ > wy2_) return;
  for (int y = wy2_; y > cy_; --y)
    for (int x = wx1_; x <= wx2_; ++x)
      if (on_screen(x, y) && on_screen(x, y - 1))
        cells_[(y - 1) * kCols + (x - 1)] = cells_[(y - 2) * kCols + (x - 1)];
  clear_rect(wx1_, cy_, wx2_, cy_);
  touched();
}

void Console::delete_row() {
  if (cy_ < wy1_ || cy_ > wy2_) return;
  scroll_up(cy_, wy2_);
  touched();
}

void Console::gotoxy(int x, int y) {
  if (x < 1 || y < 1 || x > wx2_ - wx1_ + 1 || y > wy2_ - wy1_ + 1) return;
  cx_ = wx1_ + x - 1;
  cy_ = wy1_ + y - 1;
  touched();
}

void Console::bios_set_cursor(int row0, int col0) {
  cx_ = col0 + 1;
  cy_ = row0 + 1;
  touched();
}

void Console::set_cursor_type(std::uint8_t start, std::uint8_t end) {
  cur_start_ = start;
  cur_end_ = end;
  touched();
}

void Console::text_color(int c) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (c & 15) | (c > 15 ? 0x80 : 0));
}

void Console::text_background(int c) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((c & 7) << 4));
}

// A hidden cursor (moved below the screen) comes back to the window first.
void Console::into_window() {
  if (cy_ < wy1_ || cy_ > wy2_ || cx_ < wx1_ || cx_ > wx2_) {
    if (cx_ < wx1_ || cx_ > wx2_) cx_ = wx1_;
    if (cy_ < wy1_) cy_ = wy1_;
    if (cy_ > wy2_) cy_ = wy2_;
  }
}

void Console::line_feed() {
  if (cy_ >= wy2_)
    scroll_up(wy1_, wy2_);
  else
    ++cy_;
}

void Console::put_char(std::uint8_t c) {
  into_window();
  switch (c) {
    case 13:
      cx_ = wx1_;
      return;
    case 10:
      line_feed();
      return;
    case 8:
      if (cx_ > wx1_) --cx_;
      return;
    case 7:
      if (speaker_) speaker_->bell();
      return;
    default:
      put_glyph(c);
  }
}

void Console::put_glyph(std::uint8_t c) {
  into_window();
  if (on_screen(cx_, cy_)) cells_[(cy_ - 1) * kCols + (cx_ - 1)] = Cell{c, attr_};
  if (++cx_ > wx2_) {
    cx_ = wx1_;
    line_feed();
  }
}

void Console::write(const Str& s) {
  if (blocked()) return;
  for (std::size_t i = 0; i < s.size(); ++i) put_char(s[i]);
  touched();
}

void Console::write(char c) {
  if (blocked()) return;
  put_char(static_cast<std::uint8_t>(c));
  touched();
}

void Console::write_glyphs(const Str& s) {
  if (blocked()) return;
  for (std::size_t i = 0; i < s.size(); ++i) put_glyph(s[i]);
  touched();
}

void Console::writeln(const Str& s) {
  if (blocked()) return;
  for (std::size_t i = 0; i < s.size(); ++i) put_char(s[i]);
  put_char(13);
  put_char(10);
  touched();
}

void Console::flush() {
  if (display_) display_->flush(*this);
}

}  // namespace kal
