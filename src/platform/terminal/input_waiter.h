#pragma once
// The one place the program sleeps, in both modes: one blocking poll on
// the input (stdin) and on the self-pipe the signal handlers write to (a
// break, SIGWINCH, SIGCONT), so nothing wakes the program while nothing
// happens. Before it sleeps, it has the screen drawn. The bytes that come
// go through the input parser, given the time by the monotonic clock: a
// lone ESC becomes Escape once its timeout is over, which is then the
// limit of the wait. Keys stay here until the keyboard takes them; mouse
// reports go on to the mouse model at once, in order with the keys (a key
// ends a button's hold). A typed Ctrl-C is Ctrl-Break, never a key. While
// the screen cannot be seen, keys and mouse reports that come are dropped,
// so nothing acts unseen (Ctrl-C still ends the run); keys typed before
// wait until it shows again. When the input ends, no key comes any more
// and ended() is true, so nothing waits forever.
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/terminal/input_parser.h"

namespace kal {

class Console;
class TerminalMouse;

class InputWaiter {
 public:
  // What the waits need of the screen in a terminal.
  class Screen {
   public:
    virtual ~Screen() = default;
    // It cannot be seen now (the terminal is too small to show it).
    virtual bool unseen() const = 0;
    // A time (monotonic ms) at which it is to be drawn anew, while one is
    // to come: a wait ends then, so the drawing before the next one shows it.
    virtual std::optional<std::uint64_t> redraw_due() const = 0;
  };

  // fd: the input, or -1 for none (the waits then wait for signals only).
  explicit InputWaiter(int fd) : fd_(fd) {}
  InputWaiter(const InputWaiter&) = delete;
  InputWaiter& operator=(const InputWaiter&) = delete;

  // The console that is drawn before every sleep.
  void draws(Console& con) { con_ = &con; }
  // In a terminal: the screen whose state rules the waits, and the mouse
  // model that the reports go to.
  void watches(const Screen& screen) { screen_ = &screen; }
  void feeds(TerminalMouse& mouse) { mouse_ = &mouse; }
  // The terminal has changed its size (noted at the safe point of the
  // signal): the next wait for input of the keyboard's returns, so a
  // screen laid out on the terminal's rows is laid out anew.
  void note_resize() { resized_ = true; }
  bool take_resize() { return std::exchange(resized_, false); }
  // Terminal mode: the input ending means the terminal has gone away, and
  // the program ends as on a hang-up instead of waiting for a mouse that
  // can no longer come.
  bool end_is_hang_up = false;

  // Takes what has come, without sleeping or drawing: for the mouse's
  // looks and for the display while the program writes. True when a key
  // or a mouse report came.
  bool take() { return pump(0); }
  // Draws, then sleeps until input comes, a signal or one of the times
  // above, or timeout_ms (-1: no limit) is over, and takes what came.
  // True when a key or a mouse report came.
  bool wait(int timeout_ms);
  // Draws, then sleeps ms milliseconds: a delay. A signal is served at
  // once and the sleep goes on; input that comes waits for the keyboard.
  void sleep(int ms);

  // A key is there and may be read (the screen shows).
  bool has_key() const { return !keys_.empty() && !held(); }
  // The next key: a byte, an extended key as 0 and then its scan code.
  std::uint8_t next_key();
  // The input has ended; and then every key is read, too.
  bool input_over() const { return eof_; }
  bool ended() const { return eof_ && keys_.empty(); }
  // A look at the mouse would find something (a button, a click, a turn)
  // while the screen shows.
  bool mouse_has_input() const;
  int fd() const { return fd_; }

 private:
  // Reads what has come, waiting up to timeout_ms (-1: until something
  // comes) for input.
  bool pump(int timeout_ms);
  // unseen: the bytes came while the screen could not be seen.
  void take(std::vector<InputEvent>& events, bool unseen);
  void key_came();
  bool held() const { return screen_ && screen_->unseen(); }
  void draw();

  int fd_;
  bool eof_ = false;
  InputParser parser_;
  std::deque<std::uint8_t> keys_;
  std::vector<InputEvent> events_;
  Console* con_ = nullptr;
  const Screen* screen_ = nullptr;
  TerminalMouse* mouse_ = nullptr;
  bool mouse_came_ = false;
  bool bytes_unseen_ = false;  // the last bytes read came unseen
  bool resized_ = false;
};

}  // namespace kal
