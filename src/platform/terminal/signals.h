#pragma once
// Signals on the host. Handlers only note what came and wake the waits
// through a self-pipe; the program acts on it at its next safe point (a key
// wait, a delay, a console change): SIGINT, SIGTERM, SIGHUP and SIGQUIT
// end it as Ctrl-Break (code 255), SIGWINCH redraws, SIGCONT takes the
// terminal again. SIGTSTP gives the terminal back while the process is
// stopped. SIGPIPE ends nothing: the write fails, the run goes on. Crash
// signals give the terminal back at once and end the process with
// kCrashExitCode; other signals that end a process give it back (with
// "^C" below the screen) and then end it as they would have. Every end
// removes the program's temporary files first (temporaries.h).
#include <functional>

namespace kal::host {

// Exit code after a crash signal: the code of a run-time fault.
inline constexpr int kCrashExitCode = 3;

// Installs the handlers and the self-pipe; once per process.
void install_signals();
// The handlers of the other signals that end a process, which give the
// terminal back and remove the temporary files first: installed when the
// terminal is taken or the first temporary file is noted, once, and only
// in a process that installed the others.
void install_end_handlers();
// While one lives, and the handlers above are not installed, those
// signals wait, and end the process when it is gone: a temporary name
// that lives for two host calls needs no handlers.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  bool held_ = false;
};
bool end_signals_held();
// The read end of the self-pipe, for poll() in the waits (-1 before install).
int wake_fd();
// True when a signal has come that service() has not handled yet; cheap,
// so it can be asked on every console change.
bool signal_pending();

// Called at a safe point after SIGWINCH.
void set_resize_handler(std::function<void()> handler);
// Called at a safe point after SIGCONT (the process was stopped and goes on).
void set_continue_handler(std::function<void()> handler);

// A typed Ctrl-C counts as Ctrl-Break.
void request_break();
// Breaks end the program only while it runs (not during start-up or the
// final drawing after its end).
void arm_break(bool on);
// True when the program's end was a break (Ctrl-C or a stop signal).
bool ended_by_break();

// The safe point: empties the self-pipe, redraws after a resize, and ends
// the program through halt(255) when a break is pending.
void service();

}  // namespace kal::host
