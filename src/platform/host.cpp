#include "platform/host.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/child_output.h"
#include "platform/terminal/capabilities.h"
#include "platform/host_clock.h"
#include "platform/terminal/input_waiter.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/speaker.h"
#include "platform/pc.h"
#include "platform/temporaries.h"
#include "platform/terminal/plain_screen.h"
#include "platform/terminal/display.h"
#include "platform/terminal/mouse_reports.h"
#include "platform/terminal/session.h"

namespace kal {

namespace {

void restore_at_exit() { TerminalSession::emergency_end(false); }

bool g_reader_gone = false;

}  // namespace

CommandOutput write_command_output(std::string_view bytes) {
  // A closed pipe is told by the write's error, not by a signal.
  static const bool pipe_signal_ignored = [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
  }();
  (void)pipe_signal_ignored;
  if (g_reader_gone) return CommandOutput::reader_gone;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd wait = {STDOUT_FILENO, POLLOUT, 0};
      ::poll(&wait, 1, 100);
    } else if (n < 0 && errno == EPIPE) {
      g_reader_gone = true;
      return CommandOutput::reader_gone;
    } else {
      return CommandOutput::failed;
    }
  }
  return CommandOutput::written;
}

int run_on_host(std::vector<std::string> args, const std::function<void()>& program) {
  host::install_signals();
  const bool keys_from_terminal = ::isatty(STDIN_FILENO);
  const bool screen_on_terminal = keys_from_terminal && ::isatty(STDOUT_FILENO);
  // What the terminal can do is read only when its screen is used: plain
  // mode writes text without colours, cursor or mouse, and a script's run
  // is spared the terminfo lookup.
  const TerminalCaps caps = screen_on_terminal ? terminal_caps(std::getenv("TERM")) : TerminalCaps{};
  const char* no_color = std::getenv("NO_COLOR");
  const bool monochrome = (no_color && *no_color) || (screen_on_terminal && caps.colours < 8);

  TerminalSession session;
  const bool terminal = screen_on_terminal && session.begin(STDIN_FILENO, STDOUT_FILENO, caps);
  // Plain mode with a person at the keyboard (only stdout redirected):
  // the keys are read raw all the same, not a line at a time.
  if (!terminal && keys_from_terminal) session.begin_keys(STDIN_FILENO);
  // Should anything call exit() on the way, the terminal still comes back.
  static bool at_exit_registered = false;
  if (session.active() && !at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;

  Dos dos(std::move(args));
  // Every wait of the program sleeps here: the keyboard and the mouse read
  // from it, delays sleep in it, and it has the screen drawn first.
  InputWaiter input(STDIN_FILENO);
  HostClock clock(input);
  HostKeyboard keyboard(input);
  TerminalMouse mouse(terminal && caps.mouse, terminal ? &input : nullptr);
  HostSpeaker speaker(terminal ? STDOUT_FILENO : -1);
  // The terminal's display is made only for a terminal: its tables of
  // colour sequences are of no use to plain mode.
  std::optional<TerminalDisplay> terminal_screen;
  if (terminal) terminal_screen.emplace(STDOUT_FILENO, monochrome, caps.shapes);
  PlainDisplay plain_display(STDOUT_FILENO);
  Display& display = terminal ? static_cast<Display&>(*terminal_screen) : plain_display;

  Pc machine(keyboard, mouse, clock, speaker, display, dos, monochrome ? 7 : 3);
  Pc* previous = install_pc(&machine);

  input.draws(machine.con);
  clock.silent_tone = [&speaker] { return speaker.silent_tone(); };
  if (terminal) {
    // Nothing may happen unseen: while the screen cannot be shown, keys
    // typed are dropped; the hint on enlarging wakes the wait in time.
    input.watches(*terminal_screen);
    if (caps.size_request) terminal_screen->ask_to_fit();
    input.feeds(mouse);
    input.end_is_hang_up = true;
    terminal_screen->input = &input;
    // A button held through a resize or a stop counts as released: its
    // release may have come while the screen could not be seen. A resize
    // also ends the wait for input, so a screen laid out on the
    // terminal's rows is laid out anew.
    host::set_resize_handler([&terminal_screen, &mouse, &input] {
      terminal_screen->resized();
      mouse.release_held();
      input.note_resize();
    });
    host::set_continue_handler([&session, &terminal_screen, &mouse, &input] {
      session.resume();
      terminal_screen->resized();
      mouse.release_held();
      input.note_resize();  // the terminal may have changed while stopped
    });
  } else if (session.active()) {
    host::set_continue_handler([&session] { session.resume(); });
  }
  ChildOutput child_output(machine.con);
  dos.output_sink = [&child_output](const std::string& s) { child_output.write(s); };

  int code = 0;
  std::string failure;
  host::arm_break(true);
  try {
    program();
    halt(0);  // falling off the end of the program ends it like halt(0)
  } catch (const ProgramEnd& end) {
    code = end.code;
  } catch (const std::exception& e) {
    failure = e.what();
    code = host::kCrashExitCode;
  } catch (...) {
    failure = "unknown exception";
    code = host::kCrashExitCode;
  }
  host::arm_break(false);

  speaker.nosound();
  const bool broke = host::ended_by_break();
  if (terminal) {
    machine.con.flush();  // the last screen stays in the terminal
    // A screen the terminal was too small to show is written out below
    // the request, as plain mode writes it.
    const bool unseen = terminal_screen->too_small();
    session.end(broke && !unseen);
    host::set_resize_handler(nullptr);
    if (unseen) {
      std::string text = screen_text(machine.con) + (broke ? "^C\n" : "");
      write_all(STDOUT_FILENO, text.data(), text.size());
    }
  } else {
    session.end();
    // A reader that went away early changes nothing: the code stays the run's.
    // A break is marked below the screen, as in a terminal.
    std::string text = screen_text(machine.con) + (broke ? "^C\n" : "");
    write_all(STDOUT_FILENO, text.data(), text.size());
  }
  host::set_continue_handler(nullptr);
  if (!failure.empty()) {
    std::string line = "kalvisto: internal error: " + failure + "\n";
    write_all(STDERR_FILENO, line.data(), line.size());
  }
  dos.output_sink = nullptr;
  install_pc(previous);
  host::remove_temporaries();  // whatever the run left, however it ended
  return code;
}

}  // namespace kal
