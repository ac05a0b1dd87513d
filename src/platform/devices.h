#pragma once
// The devices behind the console: keyboard, mouse driver, clock, speaker and
// the display that shows the cell buffer. The host backends (terminal, plain
// mode) and the fakes of the tests implement them.
#include <cstdint>

namespace kal {

class Console;

// PC keyboard. An extended key comes as 0, then its scan code on the next read.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool key_available() = 0;
  // Waits for a key; never hangs when input has ended (yields Escape then).
  virtual std::uint8_t read_key() = 0;
  // Waits at most ms milliseconds for a key or a mouse event; true when one
  // came.
  virtual bool wait_input(int ms) = 0;
  // Waits until input may have come: a key (with mouse, also a mouse report
  // or a button still held down), the end of the input, a resize or a
  // signal. The mouse driver's 1 ms poll is played by this one wait, as
  // the terminal sends mouse reports on the same input as the keys; so
  // nothing wakes the program while nothing happens. A keyboard that
  // cannot wait like that waits the poll's millisecond.
  virtual void await_input(bool /*mouse*/) { wait_input(1); }
  // True once the input has ended for good (plain mode at end of stdin):
  // a question that Escape does not answer then takes "N".
  virtual bool ended() const { return false; }
  // True when the keys come from a script (stdin not a terminal) rather
  // than from a person: then every key counts, none is dropped as typeahead.
  virtual bool scripted() const { return false; }
};

// The mouse driver, with the meaning of the INT 33h calls the program makes.
struct MouseStatus {
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  std::int16_t x = 0, y = 0;  // pixels (8 per text column and row)
};
struct MousePress {
  std::uint16_t buttons = 0;  // current button status
  std::uint16_t count = 0;    // presses of the asked button since last call
  std::int16_t x = 0, y = 0;
};
struct MouseMotion {
  std::int16_t horizontal = 0, vertical = 0;  // mickeys since the last read
};

class MouseDriver {
 public:
  virtual ~MouseDriver() = default;
  virtual bool installed() const = 0;                              // vector 33h set
  virtual MouseStatus position_and_buttons() = 0;                  // 0003h
  virtual void set_position(int cx, int dx) = 0;                   // 0004h
  virtual MousePress button_press_info(std::uint16_t button) = 0;  // 0005h
  virtual void set_horizontal_limits(int min, int max) = 0;        // 0007h
  virtual void set_vertical_limits(int min, int max) = 0;          // 0008h
  virtual MouseMotion read_motion() = 0;  // 000Bh; resets the counters
  virtual void set_mickey_ratio(int h, int v) = 0;                 // 000Fh
  virtual void set_double_speed(int threshold) = 0;                // 0013h
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void delay(int ms) = 0;
  virtual std::uint64_t now_ms() = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void sound(int hz) = 0;
  virtual void nosound() = 0;
  virtual void bell() = 0;  // BEL written to the console
  // False where no tone can sound (only the bell): a cue then takes no time.
  virtual bool audible() const { return true; }
};

// Shows the cell buffer. changed() is called on every console change and may
// draw at most about 30 times a second; flush() draws now (before a wait).
class Display {
 public:
  virtual ~Display() = default;
  virtual void changed(const Console&) {}
  virtual void flush(const Console&) {}
  // A screen of a listing is full: the rows just above the cursor's row
  // are new. Plain mode writes them out now, so the listing can be saved
  // or piped; a terminal shows them already.
  virtual void write_out(const Console&, int /*rows*/) {}
  // The rows the host can show: a terminal's own, 25 where there is no
  // terminal to ask.
  virtual int rows() const { return 25; }
};

}  // namespace kal
