#pragma once
// Decodes what a terminal sends (xterm-style bytes) into PC keys and mouse
// reports. It is fed bytes together with the time they were read, so the
// Escape timeout works the same in the program and in tests that never wait.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/utf8.h"

namespace kal {

// One mouse report of the terminal, in 1-based cells.
struct MouseReport {
  // 0 left, 1 middle, 2 right, 3 none (motion without button); for the
  // wheel 0 up, 1 down, 2 left, 3 right.
  int button = 0;
  bool press = false;    // a button went down
  bool release = false;  // a button went up (X10 reports do not say which)
  bool motion = false;   // the pointer moved (with or without a button held)
  bool wheel = false;    // a wheel turn, one notch
  bool shift = false;    // with Shift held
  int col = 1, row = 1;
  bool operator==(const MouseReport&) const = default;
};

struct InputEvent {
  enum class Kind : std::uint8_t { Char, Extended, Mouse };
  Kind kind = Kind::Char;
  std::uint8_t code = 0;  // the character, or the scan code of an extended key
  MouseReport mouse;
  bool operator==(const InputEvent&) const = default;
};

class InputParser {
 public:
  // A lone ESC is the Escape key once this much time passed without more.
  static constexpr std::uint64_t kEscTimeoutMs = 20;
  // A sequence that began but never finished is dropped after this.
  static constexpr std::uint64_t kSequenceTimeoutMs = 500;

  void feed(std::string_view bytes, std::uint64_t now_ms, std::vector<InputEvent>& out);
  // Lets the timeouts run out; call whenever time passed without bytes.
  void tick(std::uint64_t now_ms, std::vector<InputEvent>& out);
  // The input has ended: a pending ESC is Escape, anything unfinished goes.
  void finish(std::vector<InputEvent>& out);
  // When tick() next has something to do, if anything is pending.
  std::optional<std::uint64_t> deadline() const;

 private:
  enum class State : std::uint8_t { Ground, Esc, Csi, Ss3, LinuxF, X10 };
  void byte(std::uint8_t b, std::uint64_t now, std::vector<InputEvent>& out);
  void ground(std::uint8_t b, std::uint64_t now, std::vector<InputEvent>& out);
  bool typed(std::uint8_t b, std::vector<InputEvent>& out);
  void escapes(std::vector<InputEvent>& out);
  void prefix_was_escape(std::vector<InputEvent>& out);
  void csi_final(std::uint8_t final, std::vector<InputEvent>& out);
  void ss3_final(std::uint8_t final, std::vector<InputEvent>& out);

  State state_ = State::Ground;
  std::uint64_t since_ = 0;  // when the pending ESC or sequence began
  bool double_esc_ = false;  // ESC ESC: an Alt-prefixed sequence or two Escapes
  bool last_cr_ = false;     // CR LF is one Enter
  char seq_[32] = {};
  std::size_t seq_len_ = 0;
  Utf8Decoder utf8_;  // a typed character being assembled
};

// Scan code of Alt with this character (letters, digits, '-', '='), or 0.
std::uint8_t alt_scan_code(std::uint8_t ch);

}  // namespace kal
