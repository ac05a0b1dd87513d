#pragma once
// The screen in terminal mode: the cell buffer drawn in the top-left 80x25
// cells of the terminal (or as many rows as a screen of more rows has, as
// far as the terminal's rows go), as the difference against the last frame sent.
// While the program writes, it draws at most about 30 times a second; a
// flush (before every wait) draws at once. A terminal smaller than 80x25
// gets a plain request to enlarge it instead (keys typed meanwhile are
// dropped), and a hint on how, when it did not take the size asked for;
// a resize redraws it whole. Each frame tells the session where the end
// will leave the cursor.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/devices.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/input_waiter.h"

namespace kal {

class TerminalDisplay : public Display, public InputWaiter::Screen {
 public:
  static constexpr std::uint64_t kFrameIntervalMs = 33;
  // A terminal that still has its size this long after the request to
  // take 80x25 ignored it: the hint follows.
  static constexpr std::uint64_t kHintAfterMs = 1000;

  TerminalDisplay(int out_fd, bool monochrome, CursorShapes shapes = CursorShapes::decscusr);

  // Has the input taken now and then while the program writes without
  // waiting, so a typed Ctrl-C is noticed during long work.
  InputWaiter* input = nullptr;

  void changed(const Console& con) override;
  void flush(const Console& con) override;
  int rows() const override { return rows_; }
  // After SIGWINCH: learn the new size and draw everything anew.
  void resized();
  // The terminal is smaller than 80x25: the request to enlarge it shows
  // instead of the screen.
  bool too_small() const { return cols_ < Console::kCols || rows_ < Console::kRows; }
  // Asks a terminal that is too small to take at least 80x25 itself (the
  // xterm window-size request, which many terminals honour).
  void ask_to_fit();
  // When the hint is to show, while it is still to come: the waits wake
  // then and draw it.
  std::optional<std::uint64_t> hint_due() const;
  // What the waits ask of the screen.
  bool unseen() const override { return too_small(); }
  std::optional<std::uint64_t> redraw_due() const override { return hint_due(); }

  // Milliseconds of the display's clock; tests give their own.
  std::function<std::uint64_t()> clock;

 private:
  void draw(const Console& con);
  void show_request();
  void query_size();

  int fd_;
  FrameWriter writer_;
  const Console* con_ = nullptr;
  int cols_ = 80, rows_ = 25;
  bool too_small_shown_ = false;
  bool hint_shown_ = false;
  std::optional<std::uint64_t> asked_at_;
  int asked_cols_ = 0, asked_rows_ = 0;
  bool drawn_once_ = false;
  std::uint64_t drawn_gen_ = 0;
  std::uint64_t last_draw_ = 0;
  std::uint64_t last_poll_ = 0;
};

// The text asking for a larger terminal.
std::string enlarge_request(int cols, int rows);
// The line below it when the terminal did not take the size asked for.
extern const char* const kEnlargeHint;
// A text broken at blanks for a terminal of cols columns, lines joined by
// CR LF, so no word of the request is split by the terminal's wrap.
std::string fitted(const std::string& text, int cols);

// The row (1-based) below the last row written: the cursor's row, or the
// row below the last one that shows anything, whichever is lower; one past
// the screen's rows (26 on 25 rows) when that is past the screen.
int end_row(const Console& con);

}  // namespace kal
