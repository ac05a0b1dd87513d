#pragma once
// The keyboard on the host, for both modes: the bytes of stdin decoded by
// the input parser into PC keys (an extended key is 0, then its scan code).
// In terminal mode mouse reports go to the terminal mouse; a typed Ctrl-C
// is Ctrl-Break. When stdin ends (plain mode), no key is available, every
// read yields Escape and ended() is true, so nothing waits forever. While
// the screen cannot be shown, keys wait and mouse reports are dropped.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/devices.h"
#include "platform/terminal/input_parser.h"

namespace kal {

class TerminalMouse;

class HostKeyboard : public Keyboard {
 public:
  explicit HostKeyboard(int fd) : fd_(fd) {}

  bool key_available() override;
  std::uint8_t read_key() override;
  bool wait_input(int ms) override;
  void await_input(bool mouse) override;
  bool ended() const override { return eof_ && keys_.empty(); }
  bool scripted() const override;

  // Runs before every wait: draws the screen.
  std::function<void()> before_wait;
  // Terminal mode: the input ending means the terminal has gone away, and
  // the program ends as on a hang-up instead of waiting for a mouse that
  // can no longer come.
  bool end_is_hang_up = false;
  // True while no key may reach the program (the terminal is too small to
  // show the screen): keys wait until it is false again.
  std::function<bool()> keys_wait;
  void set_mouse(TerminalMouse* m) { mouse_ = m; }
  // The terminal has changed its size: the next await_input() returns, so
  // a screen laid out on the terminal's rows is laid out anew.
  void note_resize() { resized_ = true; }

  // Reads what has come, waiting up to timeout_ms (-1: until something
  // comes) for input. True when a key or a mouse report arrived.
  bool pump(int timeout_ms);

 private:
  void take(std::vector<InputEvent>& events);
  bool held() const { return keys_wait && keys_wait(); }

  int fd_;
  bool eof_ = false;
  InputParser parser_;
  std::deque<std::uint8_t> keys_;
  std::vector<InputEvent> events_;
  TerminalMouse* mouse_ = nullptr;
  bool mouse_came_ = false;
  bool resized_ = false;
};

}  // namespace kal
