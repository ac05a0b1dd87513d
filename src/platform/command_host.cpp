#include "platform/command_host.h"

#include <unistd.h>

#include "platform/host_clock.h"
#include "platform/pc.h"
#include "platform/program_run.h"
#include "platform/terminal/plain_screen.h"
#include "platform/terminal/session.h"
#include "platform/terminal/signals.h"

namespace kal {

namespace {

// No one types: every read is Escape, every question takes "N".
class NoKeyboard : public Keyboard {
 public:
  bool key_available() override { return false; }
  std::uint8_t read_key() override { return 27; }
  bool wait_input(int) override { return false; }
  bool ended() const override { return true; }
  bool scripted() const override { return true; }
};

class NoMouse : public MouseDriver {
 public:
  bool installed() const override { return false; }
  MouseStatus position_and_buttons() override { return {}; }
  void set_position(int, int) override {}
  MousePress button_press_info(std::uint16_t) override { return {}; }
  void set_horizontal_limits(int, int) override {}
  void set_vertical_limits(int, int) override {}
  MouseMotion read_motion() override { return {}; }
  void set_mickey_ratio(int, int) override {}
  void set_double_speed(int) override {}
};

// Nobody looks at the screen, so nothing waits for a reader: a message box
// of the dialogue takes no time. Still a safe point for Ctrl-C.
class NoWaitClock : public Clock {
 public:
  void delay(int) override { host::service(); }
  std::uint64_t now_ms() override { return monotonic_ms(); }
};

class NoSpeaker : public Speaker {
 public:
  void sound(int) override {}
  void nosound() override {}
  void bell() override {}
  bool audible() const override { return false; }
};

constexpr int kRunTimeReportCode = 3;

}  // namespace

bool write_standard_error(std::string_view text) { return write_all(STDERR_FILENO, text.data(), text.size()); }

int run_command_on_host(std::vector<std::string> args, const std::function<void()>& program) {
  host::install_signals();
  Dos dos(std::move(args));
  NoKeyboard keyboard;
  NoMouse mouse;
  NoWaitClock clock;
  NoSpeaker speaker;
  PlainDisplay display(-1);  // drawn nowhere; a console change is a safe point
  Pc machine(keyboard, mouse, clock, speaker, display, dos, 3);
  Pc* previous = install_pc(&machine);
  // What a companion program writes has no place among the report lines.
  dos.output_sink = nullptr;

  auto [code, failure] = run_program(program);
  if (failure.empty() && machine.exit.error_addr != 0) {
    // A run-time fault, which the dialogue would report on its screen.
    failure = "Laufzeitfehler " + std::to_string(code);
    code = kRunTimeReportCode;
  }
  if (!failure.empty()) write_standard_error("kalvisto: internal error: " + failure + "\n");
  install_pc(previous);
  return code;
}

}  // namespace kal
