#pragma once
// The screen in terminal mode: the cell buffer drawn in the top-left 80x25
// cells of the terminal, as the difference against the last frame sent.
// While the program writes, it draws at most about 30 times a second; a
// flush (before every wait) draws at once. A terminal smaller than 80x25
// gets a plain request to enlarge it instead; a resize redraws it whole.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/devices.h"
#include "platform/terminal/frame_writer.h"

namespace kal {

class TerminalDisplay : public Display {
 public:
  static constexpr std::uint64_t kFrameIntervalMs = 33;

  TerminalDisplay(int out_fd, bool monochrome);

  // Reads the terminal's input now and then while the program writes
  // without waiting, so a typed Ctrl-C is noticed during long work.
  std::function<void()> poll_input;

  void changed(const Console& con) override;
  void flush(const Console& con) override;
  // After SIGWINCH: learn the new size and draw everything anew.
  void resized();

 private:
  void draw(const Console& con);
  void query_size();

  int fd_;
  FrameWriter writer_;
  const Console* con_ = nullptr;
  int cols_ = 80, rows_ = 25;
  bool too_small_shown_ = false;
  bool drawn_once_ = false;
  std::uint64_t drawn_gen_ = 0;
  std::uint64_t last_draw_ = 0;
  std::uint64_t last_poll_ = 0;
};

// The text asking for a larger terminal.
std::string enlarge_request(int cols, int rows);

}  // namespace kal
