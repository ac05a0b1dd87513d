#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/terminal/speaker.h"
#include "platform/program_end.h"
#include "platform/temporaries.h"
#include "platform/terminal/session.h"

namespace kal::host {

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_continue = 0;
volatile sig_atomic_t g_armed = 0;
bool g_ending = false;
bool g_broke = false;
std::function<void()> g_resize_handler;
std::function<void()> g_continue_handler;
// The handlers of the signals that would end the process are installed
// when the first file is noted that must not outlive it (or when the
// terminal is taken); until then nothing of the program's would stay
// behind, and the host's default ends it as well.
bool g_installed = false;  // install_signals() has run in this process
bool g_end_handlers = false;
bool g_holding = false;
sigset_t g_before_hold;

template <class F>
void for_each_ending_signal(F f) {
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGIO,
                  SIGPWR, SIGSTKFLT})
    f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

void wake(char c) {
  if (g_pipe[1] < 0) return;
  int saved = errno;
  ssize_t ignored = ::write(g_pipe[1], &c, 1);
  (void)ignored;
  errno = saved;
}

void say(const char* s) {
  ssize_t ignored = ::write(2, s, std::strlen(s));
  (void)ignored;
}

void on_stop_signal(int) {
  // A second stop while the first still waits for a safe point: the
  // program is busy and the user insists, so end now.
  if (g_break && g_armed) {
    remove_temporaries();
    TerminalSession::emergency_end(true);
    speaker_emergency_stop();
    say("kalvisto: abgebrochen\n");
    ::_exit(kBreakExitCode);
  }
  g_break = 1;
  wake('b');
}

void on_resize(int) {
  g_resize = 1;
  wake('w');
}

// A reader of stdout that went away: the write fails and the program goes
// on. A handler rather than SIG_IGN, so that started programs get the
// usual default.
void on_pipe(int) {}

void on_continue(int) {
  g_continue = 1;
  wake('c');
}

const char* crash_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGFPE:
      return "SIGFPE (arithmetic fault)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGABRT:
      return "SIGABRT (aborted)";
    default:
      return "unknown";
  }
}

// Stopped from outside (kill -TSTP; a typed Ctrl-Z is a key here): the
// shell gets the terminal as at an end while the program sleeps, and the
// program takes it back when it goes on.
void on_suspend(int sig) {
  int saved = errno;
  TerminalSession::suspend();
  speaker_emergency_stop();
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours;
  ::sigaction(sig, &dfl, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);  // the process stops here
  ::sigaction(sig, &ours, nullptr);
  // Taken back even when no SIGCONT comes (an orphaned process group is
  // never stopped).
  g_continue = 1;
  wake('c');
  errno = saved;
}

// Signals whose default is to end the process: the terminal comes back
// first, then the signal ends the process as it would have.
void on_fatal(int sig) {
  remove_temporaries();
  TerminalSession::emergency_end(true);
  speaker_emergency_stop();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered when the handler returns
}

void on_crash(int sig) {
  remove_temporaries();
  TerminalSession::emergency_end(false);
  speaker_emergency_stop();
  say("kalvisto: internal error, signal ");
  say(crash_name(sig));
  say("; terminal restored\n");
  ::_exit(kCrashExitCode);
}

void handle(int sig, void (*fn)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signals() {
  if (g_pipe[0] >= 0) return;
  g_installed = true;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  // Crash handlers run on a stack of their own, so a stack overflow is
  // reported as well.
  static char alt_stack[64 * 1024];
  stack_t ss;
  std::memset(&ss, 0, sizeof ss);
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  ::sigaltstack(&ss, nullptr);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) handle(sig, on_stop_signal, SA_RESTART);
  handle(SIGWINCH, on_resize, SA_RESTART);
  handle(SIGCONT, on_continue, SA_RESTART);
  handle(SIGTSTP, on_suspend, SA_RESTART);
  handle(SIGPIPE, on_pipe, SA_RESTART);
  // A file grown past the host's size limit is a write error, as a full
  // disk is, rather than the end of the process.
  ::signal(SIGXFSZ, SIG_IGN);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    handle(sig, on_crash, SA_ONSTACK | SA_RESETHAND);
}

void install_end_handlers() {
  if (!g_installed || g_end_handlers) return;
  g_end_handlers = true;
  for_each_ending_signal([](int sig) { handle(sig, on_fatal, SA_RESETHAND); });
}

EndSignalsHeld::EndSignalsHeld() {
  if (!g_installed || g_end_handlers || g_holding) return;
  sigset_t ending;
  sigemptyset(&ending);
  for_each_ending_signal([&ending](int sig) { sigaddset(&ending, sig); });
  g_holding = ::sigprocmask(SIG_BLOCK, &ending, &g_before_hold) == 0;
  held_ = g_holding;
}

EndSignalsHeld::~EndSignalsHeld() {
  if (!held_) return;
  g_holding = false;
  ::sigprocmask(SIG_SETMASK, &g_before_hold, nullptr);  // what came meanwhile ends the process now
}

bool end_signals_held() { return g_holding; }

int wake_fd() { return g_pipe[0]; }

bool signal_pending() { return g_continue || g_resize || g_break; }

void set_resize_handler(std::function<void()> handler) { g_resize_handler = std::move(handler); }

void set_continue_handler(std::function<void()> handler) {
  g_continue_handler = std::move(handler);
}

void request_break() { g_break = 1; }

void arm_break(bool on) {
  g_armed = on ? 1 : 0;
  if (on) g_ending = g_broke = false;
}

bool ended_by_break() { return g_broke; }

void service() {
  if (g_pipe[0] >= 0) {
    char buf[64];
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
  }
  if (g_continue) {
    g_continue = 0;
    if (g_continue_handler) g_continue_handler();
  }
  if (g_resize) {
    g_resize = 0;
    if (g_resize_handler) g_resize_handler();
  }
  if (g_break && g_armed && !g_ending) {
    g_break = 0;
    g_ending = true;
    g_broke = true;
    halt(kBreakExitCode);
  }
}

}  // namespace kal::host
