#pragma once
// Turns the cell buffer into terminal output: each frame is only the cells
// that differ from the last frame sent, with the colours, the cursor place
// and the cursor shape, as one string to be written with one write().
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/capabilities.h"
#include "platform/utf8.h"

namespace kal {

class FrameWriter {
 public:
  // monochrome: attributes are shown the way a monochrome adapter shows
  // them (bright, underline, reverse, blink) instead of as colours.
  // shapes: how the terminal is told the cursor's shape, if at all.
  explicit FrameWriter(bool monochrome, CursorShapes shapes = CursorShapes::decscusr);

  // The bytes that bring the terminal from the last frame to this screen,
  // of which the first max_rows rows are drawn (those the terminal has).
  // The first frame (and the one after invalidate() or a change in the
  // rows drawn) clears and draws all.
  std::string frame(const Console& con, int max_rows = Console::kMaxRows);
  // The terminal's contents are unknown (resized, overwritten): draw whole.
  void invalidate() { valid_ = false; }

  // SGR sequence for an attribute (starts from SGR 0, so it stands alone).
  const std::string& sgr(std::uint8_t attr) const { return sgr_[attr]; }

 private:
  void move_to(std::string& out, int col, int row);

  bool mono_;
  CursorShapes shapes_;
  bool valid_ = false;
  std::array<std::string, 256> sgr_;
  std::array<bool, 256> visible_{};  // monochrome "invisible" attributes draw blanks
  std::vector<Cell> last_;  // the rows drawn, as the last frame left them
  // What the terminal has now; -1 for unknown.
  int term_col_ = -1, term_row_ = -1;
  int term_sgr_ = -1;
  int cursor_shown_ = -1;
  int cursor_shape_ = -1;
};

// The DECSCUSR shape for a PC cursor of scan lines start..end:
// 1 blinking block, 3 blinking underline.
int cursor_shape(std::uint8_t start, std::uint8_t end);

}  // namespace kal
