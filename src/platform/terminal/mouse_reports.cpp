#include "platform/terminal/mouse_reports.h"

#include <algorithm>

#include "platform/terminal/input_waiter.h"

namespace kal {

namespace {
// Terminal buttons are 0 left, 1 middle, 2 right; the driver's bits and
// button numbers are left, right, middle.
int driver_button(int terminal_button) {
  switch (terminal_button) {
    case 0:
      return 0;
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return -1;
  }
}

std::int16_t clamp16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }
}  // namespace

void TerminalMouse::refresh() {
  if (input_) input_->take();
}

void TerminalMouse::report(const MouseReport& m) {
  if (m.col < 1 || m.row < 1) return;
  x_ = (m.col - 1) * kPixelsPerCell;
  y_ = (m.row - 1) * kPixelsPerCell;
  if (m.wheel) {
    if (m.release) return;  // a wheel has no release; a stray one counts nothing
    release_held();
    // Wheel buttons: 0 up, 1 down, 2 left, 3 right; Shift turns up and
    // down into left and right, for a mouse without a horizontal wheel.
    int dir = m.button;
    if (m.shift && dir < 2) dir += 2;
    int& counter = dir < 2 ? motion_v_ : motion_h_;
    int step = dir % 2 == 0 ? -kMickeysPerCell : kMickeysPerCell;
    counter = std::clamp(counter + step, -32768, 32767);
    return;
  }
  int b = driver_button(m.button);
  if (m.press && b >= 0) {
    release_held();  // also the button's own earlier press, whose release was lost
    held_ |= static_cast<std::uint16_t>(1u << b);
    if (presses_[b] < 0xFFFF) ++presses_[b];
    press_x_[b] = clamp16(x_);
    press_y_[b] = clamp16(y_);
  } else if (m.release) {
    std::uint16_t gone = b >= 0 ? static_cast<std::uint16_t>(1u << b) : held_;
    // A button that goes up before the program saw it down stays visible once.
    unseen_ |= static_cast<std::uint16_t>(gone & held_ & ~seen_);
    held_ &= static_cast<std::uint16_t>(~gone);
  } else if (m.motion) {
    // A drag report tells which button is held; one without tells none is.
    if (b < 0) held_ = 0;
  }
  seen_ &= held_;
}

void TerminalMouse::release_held() {
  unseen_ |= static_cast<std::uint16_t>(held_ & ~seen_);
  held_ = 0;
  seen_ = 0;
}

MouseStatus TerminalMouse::position_and_buttons() {
  refresh();
  seen_ |= held_;
  return {status(), clamp16(x_), clamp16(y_)};
}

void TerminalMouse::set_position(int cx, int dx) {
  x_ = cx;
  y_ = dx;
}

MousePress TerminalMouse::button_press_info(std::uint16_t button) {
  refresh();
  MousePress p;
  p.buttons = status();
  unseen_ = 0;
  seen_ |= held_;
  if (button < presses_.size()) {
    p.count = presses_[button];
    p.x = press_x_[button];
    p.y = press_y_[button];
    presses_[button] = 0;
  } else {
    p.x = clamp16(x_);
    p.y = clamp16(y_);
  }
  return p;
}

void TerminalMouse::set_horizontal_limits(int min, int max) {
  setup_.min_x = std::min(min, max);
  setup_.max_x = std::max(min, max);
}

void TerminalMouse::set_vertical_limits(int min, int max) {
  setup_.min_y = std::min(min, max);
  setup_.max_y = std::max(min, max);
}

MouseMotion TerminalMouse::read_motion() {
  refresh();
  MouseMotion m{clamp16(motion_h_), clamp16(motion_v_)};
  motion_h_ = motion_v_ = 0;
  return m;
}

void TerminalMouse::set_mickey_ratio(int h, int v) {
  setup_.mickey_h = h;
  setup_.mickey_v = v;
}

void TerminalMouse::set_double_speed(int threshold) { setup_.double_speed = threshold; }

}  // namespace kal
