#pragma once
// The mouse driver in terminal mode, fed with the terminal's button
// reports. In a terminal the pointer rests over the window all the time,
// so its motion never counts: the wheel fills the motion counters (8
// mickeys a notch; up and down vertical, the horizontal wheel or Shift
// with the wheel horizontal), the buttons the button status. A click whose
// press and release came in between two looks still shows as held once,
// as a real click is long enough for the program's 1 ms poll. A held
// button is held only until the next key or the next other report, and
// never past a resize or a time the screen could not be seen: a release
// that went missing (reports are dropped while the terminal is too small)
// must not hold the button down for ever. The set-up
// calls (position, limits, mickey ratio, double speed) only prepare the
// driver's invisible cursor and are recorded.
#include <array>

#include "platform/devices.h"
#include "platform/terminal/input_parser.h"

namespace kal {

class InputWaiter;

class TerminalMouse : public MouseDriver {
 public:
  static constexpr int kMickeysPerCell = 8;
  static constexpr int kPixelsPerCell = 8;

  // input: the waiter that takes the terminal's reports (and feeds them
  // to report()) before each look at the driver.
  explicit TerminalMouse(bool present, InputWaiter* input = nullptr) : present_(present), input_(input) {}

  void report(const MouseReport& m);
  // Buttons still down count as released from now on, as if their release
  // had come (a press the program has not seen yet still shows once): on a
  // key, a resize, or when the screen was unseen.
  void release_held();
  // True when a look at the driver would find something: a button down or
  // a click not yet seen, or wheel turns not yet read.
  bool has_input() const { return status() != 0 || motion_h_ != 0 || motion_v_ != 0; }

  bool installed() const override { return present_; }
  MouseStatus position_and_buttons() override;
  void set_position(int cx, int dx) override;
  MousePress button_press_info(std::uint16_t button) override;
  void set_horizontal_limits(int min, int max) override;
  void set_vertical_limits(int min, int max) override;
  MouseMotion read_motion() override;
  void set_mickey_ratio(int h, int v) override;
  void set_double_speed(int threshold) override;

  // What the set-up calls asked for.
  struct Setup {
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    int mickey_h = 8, mickey_v = 16, double_speed = 64;
  };
  const Setup& setup() const { return setup_; }

 private:
  void refresh();
  std::uint16_t status() const { return held_ | unseen_; }

  bool present_;
  InputWaiter* input_;
  std::uint16_t held_ = 0;    // buttons down now (bit 0 left, 1 right, 2 middle)
  std::uint16_t unseen_ = 0;  // pressed and released before anyone looked
  std::uint16_t seen_ = 0;    // held buttons the program has seen down
  int x_ = 0, y_ = 0;         // pixels
  int motion_h_ = 0, motion_v_ = 0;
  std::array<std::uint16_t, 3> presses_{};
  std::array<std::int16_t, 3> press_x_{}, press_y_{};
  Setup setup_;
};

}  // namespace kal
