#pragma once
// The 80x25 text screen: the cell buffer is the screen memory, and every
// console operation works on it relative to the current window, the way the
// PC console does. Drawing on the host is the Display's business.
//
// A screen of more rows (the pager view on a large terminal, as EGA and VGA
// give 43 or 50) is a mode of its own: the rows past the 25th are reached
// only through cell() and poke(), and the console operations, the windows
// and the snapshots keep to the 80x25 screen memory as before.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/dos_string.h"

namespace kal {

class Display;
class Speaker;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class Console {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;
  static constexpr int kMaxRows = 255;  // a row count the BIOS keeps in one byte
  using Screen = std::array<Cell, kCols * kRows>;

  explicit Console(int start_mode = 3);

  // io_pending: the shared I/O result; while it holds an error, text
  // output does nothing, as every text write of a DOS program.
  void attach(Display* d, Speaker* s, const int* io_pending = nullptr) {
    display_ = d;
    speaker_ = s;
    io_pending_ = io_pending;
  }

  // Screen memory, row-major, top-left first. Direct writes go through
  // poke() so the display learns of them.
  const Screen& cells() const { return cells_; }
  Cell cell(int col0, int row0) const {
    return row0 < kRows ? cells_[row0 * kCols + col0] : below_[(row0 - kRows) * kCols + col0];
  }
  // index: row * 80 + column, on any of rows().
  void poke(int index, Cell c);
  void load(const Screen& s);

  // The rows of the screen: 25, or more once set_rows() asked for them.
  int rows() const { return rows_; }
  // A text mode of n rows (25 to kMaxRows): the rows past the 25th start
  // blank in the normal attribute, the first 25 keep what they hold.
  void set_rows(int n);

  // Sets text mode 3, 80x25 in colour: 25 rows, cleared, whole-screen
  // window, normal attribute.
  void set_colour_text_mode();
  // BIOS byte 0040h:0049h and INT 10h 0Fh: the current video mode, the
  // mode at start-up (7 on a monochrome screen) until mode 3 is set.
  int video_mode() const { return mode_; }

  // Current window, 1-based inclusive; ignored unless it fits the screen.
  void window(int x1, int y1, int x2, int y2);
  // The window as data: low byte column-1, high byte row-1. No checks.
  std::uint16_t packed_window_top_left() const { return pack(wx1_, wy1_); }
  std::uint16_t packed_window_bottom_right() const { return pack(wx2_, wy2_); }
  void set_packed_window(std::uint16_t top_left, std::uint16_t bottom_right);
  int win_x1() const { return wx1_; }
  int win_y1() const { return wy1_; }
  int win_x2() const { return wx2_; }
  int win_y2() const { return wy2_; }

  void clear_window();
  void clear_eol();
  void insert_row();
  void delete_row();

  // Cursor relative to the current window, 1-based; ignored outside it.
  void gotoxy(int x, int y);
  int where_x() const { return cx_ - wx1_ + 1; }
  int where_y() const { return cy_ - wy1_ + 1; }
  // Hardware cursor in screen cells, 0-based (row 25 and below is hidden).
  int cursor_col() const { return cx_ - 1; }
  int cursor_row() const { return cy_ - 1; }
  bool cursor_hidden() const { return cy_ > rows_ || cy_ < 1; }
  // INT 10h 02h and 01h.
  void bios_set_cursor(int row0, int col0);
  void set_cursor_type(std::uint8_t start, std::uint8_t end);
  std::uint8_t cursor_start() const { return cur_start_; }
  std::uint8_t cursor_end() const { return cur_end_; }

  std::uint8_t attr() const { return attr_; }
  void set_attr(std::uint8_t a) { attr_ = a; }
  std::uint8_t normal_attr() const { return normal_; }
  void text_color(int c);       // bits 0-3 := c&15, bit 7 := c>15
  void text_background(int c);  // bits 4-6 := c&7
  void high_video() { attr_ |= 8; }
  void low_video() { attr_ &= ~8; }
  void restore_normal_attr() { attr_ = normal_; }

  // Text at the cursor: wraps, scrolls, CR LF BS BEL as on the PC.
  void write(const Str& s);
  void write(char c);
  void writeln(const Str& s = {});
  // A name at the cursor: every character drawn as its glyph, CR LF BS BEL
  // too, so a name can never move the cursor or ring; wraps and scrolls
  // as write() does.
  void write_glyphs(const Str& s);

  // Tell the display to draw now (the program is about to wait).
  void flush();
  std::uint64_t generation() const { return gen_; }

 private:
  static std::uint16_t pack(int x, int y) {
    return static_cast<std::uint16_t>(((y - 1) << 8) | (x - 1));
  }
  void into_window();
  void line_feed();
  void put_char(std::uint8_t c);
  void put_glyph(std::uint8_t c);
  void scroll_up(int top, int bottom);
  void clear_rect(int x1, int y1, int x2, int y2);
  void touched();

  Screen cells_{};
  std::vector<Cell> below_;  // rows 26 on, in a mode of more rows
  int rows_ = kRows;
  int mode_;
  std::uint8_t attr_ = 7, normal_ = 7;
  int wx1_ = 1, wy1_ = 1, wx2_ = kCols, wy2_ = kRows;
  int cx_ = 1, cy_ = 1;  // absolute screen position, 1-based
  std::uint8_t cur_start_ = 6, cur_end_ = 7;
  std::uint64_t gen_ = 0;
  Display* display_ = nullptr;
  Speaker* speaker_ = nullptr;
  const int* io_pending_ = nullptr;
  bool blocked() const { return io_pending_ && *io_pending_ != 0; }
};

}  // namespace kal
