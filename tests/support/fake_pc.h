#pragma once
// The fake machine of the tests: scripted keys and mouse, a virtual clock,
// a recording speaker, and the real DOS layer on the host (tests use
// temporary directories). Constructing a FakePc installs it as pc().
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"

namespace kal::test {

class VirtualClock : public Clock {
 public:
  void delay(int ms) override { now_ += ms > 0 ? ms : 0; }
  std::uint64_t now_ms() override { return now_; }
  std::uint64_t now_ = 0;
};

struct Tone {
  std::uint64_t at;
  int hz;  // 0 = silence
  bool operator==(const Tone&) const = default;
};

class RecordingSpeaker : public Speaker {
 public:
  explicit RecordingSpeaker(Clock& c) : clock_(c) {}
  void sound(int hz) override { tones.push_back({clock_.now_ms(), hz}); }
  void nosound() override { tones.push_back({clock_.now_ms(), 0}); }
  void bell() override { ++bells; }
  std::vector<Tone> tones;
  int bells = 0;

 private:
  Clock& clock_;
};

// Keys are bytes; an extended key is pushed as 0 and its scan code.
// A key may be held back until the virtual clock reaches a time.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(VirtualClock& c) : clock_(c) {}
  void type(const std::string& bytes, std::uint64_t at = 0) {
    for (unsigned char b : bytes) keys_.push_back({at, b});
  }
  void key(std::uint8_t b, std::uint64_t at = 0) { keys_.push_back({at, b}); }
  void ext(std::uint8_t scan, std::uint64_t at = 0) {
    key(0, at);
    key(scan, at);
  }
  bool key_available() override {
    guard();
    return !keys_.empty() && keys_.front().first <= clock_.now_;
  }
  std::uint8_t read_key() override {
    if (keys_.empty()) {
      ++reads_after_end;
      if (reads_after_end > 10000) throw std::runtime_error("script read past its end");
      return 27;
    }
    if (keys_.front().first > clock_.now_) clock_.now_ = keys_.front().first;
    auto b = keys_.front().second;
    keys_.pop_front();
    return b;
  }
  bool wait_input(int ms) override {
    if (key_available()) return true;
    clock_.delay(ms);
    return key_available() || (mouse_pending && mouse_pending());
  }
  bool ended() const override { return keys_.empty() && end_is_final; }
  // Keys from a script (stdin not a terminal) rather than typed ones.
  bool scripted() const override { return script; }
  bool script = false;
  std::size_t left() const { return keys_.size(); }

  bool end_is_final = true;
  int reads_after_end = 0;
  std::function<bool()> mouse_pending;

 private:
  void guard() {
    // A loop that polls an empty script for an hour of virtual time is a hang.
    if (keys_.empty() && clock_.now_ > 3'600'000) throw std::runtime_error("polling an empty script");
  }
  VirtualClock& clock_;
  std::deque<std::pair<std::uint64_t, std::uint8_t>> keys_;
};

class FakeMouse : public MouseDriver {
 public:
  bool installed() const override { return present; }
  MouseStatus position_and_buttons() override { return {buttons, 0, 0}; }
  void set_position(int, int) override { calls.push_back("0004"); }
  MousePress button_press_info(std::uint16_t) override { return {buttons, 0, 0, 0}; }
  void set_horizontal_limits(int, int) override { calls.push_back("0007"); }
  void set_vertical_limits(int, int) override { calls.push_back("0008"); }
  MouseMotion read_motion() override {
    auto m = motion;
    motion = {};
    return m;
  }
  void set_mickey_ratio(int, int) override { calls.push_back("000F"); }
  void set_double_speed(int) override { calls.push_back("0013"); }

  bool present = false;
  std::uint16_t buttons = 0;
  MouseMotion motion;
  std::vector<std::string> calls;
};

// Draws nothing; a test may give it a terminal's rows and look at each
// screen the program shows before it waits.
class NullDisplay : public Display {
 public:
  int rows() const override { return shown_rows; }
  void flush(const Console& con) override {
    if (on_flush) on_flush(con);
  }
  int shown_rows = Console::kRows;
  std::function<void(const Console&)> on_flush;
};

struct FakePc {
  explicit FakePc(std::vector<std::string> args = {"/usr/bin/kalvisto"}, int start_mode = 3,
                  std::uint32_t heap_size = Heap::kDefaultSize)
      : keys(clock), speaker(clock), dos(std::move(args)),
        machine(keys, mouse, clock, speaker, display, dos, start_mode, heap_size) {
    keys.mouse_pending = [this] { return mouse.buttons != 0 || mouse.motion.horizontal || mouse.motion.vertical; };
    previous = install_pc(&machine);
  }
  ~FakePc() { install_pc(previous); }

  // Screen row (1-based) as text, trailing blanks kept.
  std::string row(int y) const {
    std::string s;
    for (int x = 0; x < Console::kCols; ++x) s += static_cast<char>(machine.con.cell(x, y - 1).ch);
    return s;
  }
  // The whole screen: the 25 rows, each ended by a line feed.
  std::string screen() const {
    std::string s;
    for (int y = 1; y <= Console::kRows; ++y) s += row(y) + "\n";
    return s;
  }
  // Runs f; returns the exit code when it ended the program, -1 otherwise.
  template <class F>
  int run(F&& f) {
    try {
      f();
    } catch (const ProgramEnd& e) {
      return e.code;
    }
    return -1;
  }

  VirtualClock clock;
  ScriptedKeyboard keys;
  FakeMouse mouse;
  RecordingSpeaker speaker;
  NullDisplay display;
  Dos dos;
  Pc machine;
  Pc* previous = nullptr;
};

}  // namespace kal::test
