#pragma once
// The keyboard on the host, for both modes: the bytes of stdin decoded by
// the input parser into PC keys (an extended key is 0, then its scan code).
// In terminal mode mouse reports go to the terminal mouse, and a key ends
// the hold of a mouse button; a typed Ctrl-C is Ctrl-Break. When stdin
// ends (plain mode), no key is available, every read yields Escape and
// ended() is true, so nothing waits forever. Keys and mouse reports that
// come while the screen cannot be shown are dropped, so nothing acts
// unseen (Ctrl-C still ends the run); keys typed before wait until it
// shows again.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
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
  // True while the screen cannot be seen (the terminal is too small to
  // show it): keys that come are dropped, those that came before wait.
  std::function<bool()> screen_unseen;
  // A time (monotonic ms) at which a wait is to end early, so that
  // before_wait can draw what has come due by then; nothing for none.
  std::function<std::optional<std::uint64_t>()> wake_at;
  void set_mouse(TerminalMouse* m) { mouse_ = m; }
  // The terminal has changed its size: the next await_input() returns, so
  // a screen laid out on the terminal's rows is laid out anew.
  void note_resize() { resized_ = true; }

  // Reads what has come, waiting up to timeout_ms (-1: until something
  // comes) for input. True when a key or a mouse report arrived.
  bool pump(int timeout_ms);

 private:
  // unseen: the bytes came while the screen could not be seen.
  void take(std::vector<InputEvent>& events, bool unseen);
  void key_came();
  bool held() const { return screen_unseen && screen_unseen(); }

  int fd_;
  bool eof_ = false;
  InputParser parser_;
  std::deque<std::uint8_t> keys_;
  std::vector<InputEvent> events_;
  TerminalMouse* mouse_ = nullptr;
  bool mouse_came_ = false;
  bool resized_ = false;
  bool bytes_unseen_ = false;  // the last bytes read came unseen
};

}  // namespace kal
