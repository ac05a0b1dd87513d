// The terminal pieces on a pseudo-terminal: the session's raw mode and its
// way back, and the display's throttle, flush and enlarge request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/host_clock.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/display.h"
#include "platform/terminal/session.h"

namespace kal {
namespace {

struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    size(80, 25);
  }
  ~Pty() {
    ::close(slave);
    ::close(master);
  }
  void size(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(slave, TIOCSWINSZ, &ws);
  }
  // What the program wrote so far.
  std::string output() {
    std::string s;
    char buf[8192];
    struct pollfd p = {master, POLLIN, 0};
    while (::poll(&p, 1, 20) > 0) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }
  // Bytes as written, no line ends made CR LF: as the program's raw mode has it.
  void raw() {
    struct termios t;
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  tcflag_t lflag() {
    struct termios t;
    ::tcgetattr(slave, &t);
    return t.c_lflag;
  }
};

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// An xterm as terminfo describes it.
const TerminalCaps kXterm{256, CursorShapes::decscusr, true, true, true};

TEST(TerminalSession, RawWhileRunningAndGivenBackAtTheEnd) {
  Pty pty;
  tcflag_t before = pty.lflag();
  ASSERT_TRUE(before & ECHO);
  {
    TerminalSession session;
    ASSERT_TRUE(session.begin(pty.slave, pty.slave, kXterm));
    EXPECT_FALSE(pty.lflag() & (ECHO | ICANON | ISIG));
    // Button reports only: no motion reports while the pointer rests.
    EXPECT_EQ(pty.output(), "\x1b[?1000h\x1b[?1006h");
    // A mouse report still on its way when the program ends.
    ASSERT_EQ(::write(pty.master, "\x1b[<0;1;1M", 9), 9);
    session.end();
    EXPECT_EQ(pty.lflag(), before);
    EXPECT_EQ(pty.output(), "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h\x1b[25;1H\r\n");
    // Nothing is left for the shell to read.
    int pending = -1;
    ::ioctl(pty.slave, FIONREAD, &pending);
    EXPECT_EQ(pending, 0);
    session.end();  // a second end does nothing
    EXPECT_EQ(pty.output(), "");
  }  // nor does the destructor
  EXPECT_EQ(pty.output(), "");
}

TEST(TerminalSession, EndsBelowTheLastRowWrittenWithCtrlCAfterABreak) {
  struct Case {
    int row;
    bool break_mark;
    const char* tail;  // what follows the colours and the cursor
    int screen_rows = 25;
  };
  const Case cases[] = {
      {9, false, "\x1b[9;1H"},
      {25, false, "\x1b[25;1H"},
      {26, false, "\x1b[25;1H\r\n"},  // scrolls only when past row 25
      {0, false, "\r\n"},              // below the request to enlarge the terminal
      {9, true, "\x1b[9;1H^C\r\n"},
      {40, false, "\x1b[40;1H", 40},  // a screen of more rows
      {41, true, "\x1b[40;1H\r\n^C\r\n", 40},
  };
  for (const auto& c : cases) {
    Pty pty;
    TerminalSession session;
    ASSERT_TRUE(session.begin(pty.slave, pty.slave, kXterm));
    TerminalSession::set_end_row(c.row, c.screen_rows);
    pty.output();
    session.end(c.break_mark);
    EXPECT_EQ(pty.output(), std::string("\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h") + c.tail) << c.row;
  }
}

TEST(TerminalSession, SendsOnlyWhatTheTerminalKnows) {
  struct Case {
    const char* what;
    TerminalCaps caps;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {"Linux console: its own cursor shape, mouse reports without SGR",
       {8, CursorShapes::linux_console, true, false, false},
       "\x1b[?1000h",
       "\x1b[?1000l\x1b[0m\x1b[?0c\x1b[?25h\x1b[25;1H\r\n"},
      {"no mouse, no cursor shapes", {0, CursorShapes::none, false, false, true}, "",
       "\x1b[0m\x1b[?25h\x1b[25;1H\r\n"},
  };
  for (const auto& c : cases) {
    Pty pty;
    TerminalSession session;
    ASSERT_TRUE(session.begin(pty.slave, pty.slave, c.caps));
    EXPECT_EQ(pty.output(), c.start) << c.what;
    session.end();
    EXPECT_EQ(pty.output(), c.end) << c.what;
  }
}

TEST(TerminalSession, KeysOnlyTakesTheModeAndWritesNothing) {
  Pty pty;
  tcflag_t before = pty.lflag();
  TerminalSession session;
  ASSERT_TRUE(session.begin_keys(pty.slave));
  EXPECT_FALSE(pty.lflag() & (ECHO | ICANON | ISIG));
  session.end(true);
  EXPECT_EQ(pty.lflag(), before);
  EXPECT_EQ(pty.output(), "");
}

// Waits for the child's next change of state, at most about ten seconds
// (a loaded machine may be slow to run it).
bool wait_child(pid_t pid, int& status, int options) {
  for (int i = 0; i < 1000; ++i) {
    pid_t r = ::waitpid(pid, &status, options | WNOHANG);
    if (r == pid) return true;
    if (r < 0) return false;
    ::usleep(10 * 1000);
  }
  return false;
}

std::string expect_given_back(Pty& pty, tcflag_t before) {
  EXPECT_EQ(pty.lflag(), before);
  std::string out = pty.output();
  for (const char* part : {"\x1b[?1000l", "\x1b[?1006l", "\x1b[0m", "\x1b[?25h"})
    EXPECT_TRUE(contains(out, part)) << part + 1;
  return out;
}

TEST(TerminalSession, StopFromOutsideGivesTheTerminalBackAndTakesItAgain) {
  Pty pty;
  tcflag_t before = pty.lflag();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A process group of its own with the test as parent is never
    // orphaned, so the stop really stops it.
    ::setpgid(0, 0);
    host::install_signals();
    TerminalSession session;
    if (!session.begin(pty.slave, pty.slave, kXterm)) ::_exit(2);
    host::set_continue_handler([&session] { session.resume(); });
    ::raise(SIGTSTP);
    host::service();  // the next safe point after going on
    struct termios t;
    ::tcgetattr(pty.slave, &t);
    ::_exit(t.c_lflag & (ECHO | ICANON) ? 1 : 0);
  }
  int status = 0;
  ASSERT_TRUE(wait_child(pid, status, WUNTRACED));
  ASSERT_TRUE(WIFSTOPPED(status));
  expect_given_back(pty, before);
  ::kill(pid, SIGCONT);
  ASSERT_TRUE(wait_child(pid, status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "raw mode not taken back";
  EXPECT_TRUE(contains(pty.output(), "\x1b[?1000h"));
}

TEST(TerminalSession, SignalsThatEndTheProcessGiveTheTerminalBackFirst) {
  for (int sig : {SIGUSR1, SIGALRM, SIGSEGV, SIGPIPE}) {
    Pty pty;
    tcflag_t before = pty.lflag();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      host::install_signals();
      TerminalSession session;
      if (!session.begin(pty.slave, pty.slave, kXterm)) ::_exit(2);
      ::raise(sig);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_TRUE(wait_child(pid, status, 0)) << sig;
    if (sig == SIGPIPE) {
      // A reader gone away ends nothing: the process went on to its own end.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig;
      continue;
    }
    if (sig == SIGSEGV) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == host::kCrashExitCode) << sig;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    }
    // A signal that ends the program leaves "^C" below the screen; a crash
    // says what happened on stderr instead.
    EXPECT_EQ(contains(expect_given_back(pty, before), "^C\r\n"), sig != SIGSEGV) << sig;
  }
}

TEST(TerminalSession, NoTerminalNoSession) {
  int fd[2];
  ASSERT_EQ(::pipe(fd), 0);
  TerminalSession session;
  EXPECT_FALSE(session.begin(fd[0], fd[1], kXterm));
  EXPECT_FALSE(session.begin_keys(fd[0]));
  EXPECT_FALSE(session.active());
  ::close(fd[0]);
  ::close(fd[1]);
}

// A display drawn without a session still tells the session where its
// screen ends, and that row is one per process: each test leaves it as
// a session's end leaves it, so a session test after it starts afresh.
class TerminalDisplayOnAPty : public ::testing::Test {
 protected:
  void TearDown() override { TerminalSession::set_end_row(26, 25); }
};

TEST_F(TerminalDisplayOnAPty, ThrottlesWhileWritingAndFlushesBeforeWaits) {
  Pty pty;
  Console con;
  TerminalDisplay display(pty.slave, false);
  con.attach(&display, nullptr);
  std::uint64_t before = monotonic_ms();
  con.write(Str("a"));  // the first change draws the first frame
  con.write(Str("b"));  // right after a frame: not drawn yet
  if (monotonic_ms() - before >= TerminalDisplay::kFrameIntervalMs)
    GTEST_SKIP() << "the machine was too slow to write twice within one frame";
  std::string first = pty.output();
  EXPECT_TRUE(contains(first, "\x1b[2J"));
  EXPECT_TRUE(contains(first, "a "));
  EXPECT_FALSE(contains(first, "b"));
  con.flush();
  EXPECT_EQ(pty.output(), "b");
  con.flush();  // nothing new
  EXPECT_EQ(pty.output(), "");
  ::usleep((TerminalDisplay::kFrameIntervalMs + 5) * 1000);
  con.write(Str("c"));  // enough time passed: drawn as it happens
  EXPECT_EQ(pty.output(), "c");
}

TEST_F(TerminalDisplayOnAPty, SmallTerminalGetsARequestAndAResizeRedraws) {
  Pty pty;
  pty.raw();
  pty.size(70, 20);
  Console con;
  TerminalDisplay display(pty.slave, false);
  con.attach(&display, nullptr);
  con.write(Str("Hallo"));
  con.flush();
  std::string out = pty.output();
  EXPECT_TRUE(contains(out, fitted(enlarge_request(70, 20), 70))) << out;
  EXPECT_FALSE(contains(out, "Hallo"));
  con.write(Str("!"));
  con.flush();
  EXPECT_EQ(pty.output(), "");  // the request is not repeated
  pty.size(80, 25);
  display.resized();
  out = pty.output();
  EXPECT_TRUE(contains(out, "\x1b[2J"));
  EXPECT_TRUE(contains(out, "Hallo!"));
}

TEST_F(TerminalDisplayOnAPty, ASmallTerminalIsAskedToTakeAtLeast80x25) {
  struct Case {
    int cols, rows;
    const char* ask;
  };
  const Case cases[] = {{80, 24, "\x1b[8;25;80t"}, {100, 20, "\x1b[8;25;100t"}, {60, 40, "\x1b[8;40;80t"},
                        {80, 25, ""}};
  for (const auto& c : cases) {
    Pty pty;
    pty.size(c.cols, c.rows);
    TerminalDisplay display(pty.slave, false);
    EXPECT_EQ(display.too_small(), *c.ask != '\0') << c.cols << "x" << c.rows;
    display.ask_to_fit();
    EXPECT_EQ(pty.output(), c.ask) << c.cols << "x" << c.rows;
  }
}

TEST(EndRow, BelowTheLastRowWrittenOrTheCursorWhicheverIsLower) {
  struct Case {
    const char* what;
    int text_row;    // 1-based row with text, 0 for none
    int cursor_row;  // 1-based, 27 hidden below the screen
    int end;
  };
  const Case cases[] = {
      {"empty screen, cursor home", 0, 1, 1},
      {"cursor on the line after the text", 10, 11, 11},
      {"cursor inside the text", 10, 3, 11},
      {"cursor below the text", 4, 9, 9},
      {"text on the last row", 25, 1, 26},
      {"hidden cursor counts nothing", 6, 27, 7},
  };
  for (const auto& c : cases) {
    Console con;
    if (c.text_row) con.poke((c.text_row - 1) * 80 + 40, Cell{'x', 7});
    con.bios_set_cursor(c.cursor_row - 1, 0);
    EXPECT_EQ(end_row(con), c.end) << c.what;
  }
  // A coloured blank is part of a window; a shadow on black is nothing.
  Console con;
  con.poke(12 * 80, Cell{' ', 0x40});
  con.poke(13 * 80, Cell{' ', 0x08});
  EXPECT_EQ(end_row(con), 14);
}

TEST_F(TerminalDisplayOnAPty, EnlargeRequestNamesTheSizes) {
  EXPECT_EQ(enlarge_request(60, 20),
            "Bitte das Terminal auf mindestens 80×25 Zeichen vergrößern (jetzt 60×20). Strg-C beendet");
}

TEST_F(TerminalDisplayOnAPty, RequestLinesBreakAtBlanks) {
  struct {
    const char* text;
    int cols;
    const char* lines;
  } cases[] = {
      {"a bb ccc", 8, "a bb ccc"},
      {"a bb ccc", 7, "a bb\r\nccc"},
      {"a bb ccc", 4, "a bb\r\nccc"},
      {"80×25 ö", 7, "80×25 ö"},  // a character is one column, however many bytes
      {"ein Wortungetüm da", 5, "ein\r\nWortungetüm\r\nda"},
  };
  for (const auto& c : cases) EXPECT_EQ(fitted(c.text, c.cols), c.lines) << c.text << " " << c.cols;
}

// A terminal that keeps its size a second after the request ignored it:
// the hint follows the request, on the display's own clock.
TEST_F(TerminalDisplayOnAPty, TheHintFollowsWhenTheSizeStaysASecondAfterTheRequest) {
  const std::string hint = "\r\n" + fitted(kEnlargeHint, 80);
  struct Case {
    const char* what;
    bool asked;       // the terminal was asked to take 80x25
    int resized_to;   // columns after a resize at 500 ms, 0 for none
    bool hint;        // the hint shows at 1000 ms
  } cases[] = {
      {"asked, size kept", true, 0, true},
      {"never asked", false, 0, false},
      {"resized by hand, still too small", true, 70, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    pty.raw();
    pty.size(80, 24);
    Console con;
    std::uint64_t now = 10000;
    TerminalDisplay display(pty.slave, false);
    display.clock = [&] { return now; };
    con.attach(&display, nullptr);
    if (c.asked) display.ask_to_fit();
    con.flush();
    EXPECT_TRUE(contains(pty.output(), fitted(enlarge_request(80, 24), 80)));
    EXPECT_EQ(display.hint_due(), c.asked ? std::optional<std::uint64_t>(11000) : std::nullopt);
    if (c.resized_to) {
      now = 10500;
      pty.size(c.resized_to, 24);
      display.resized();
      EXPECT_TRUE(contains(pty.output(), fitted(enlarge_request(c.resized_to, 24), c.resized_to)));
    }
    now = 10999;
    con.flush();
    EXPECT_FALSE(contains(pty.output(), kEnlargeHint));
    now = 11000;
    con.flush();  // the screen did not change: the hint comes all the same
    EXPECT_EQ(pty.output(), c.hint ? hint : "");
    EXPECT_EQ(display.hint_due(), std::nullopt);
    if (!c.hint) continue;
    // Shown once, it stays with the request drawn anew.
    pty.size(60, 20);
    display.resized();
    std::string again = pty.output();
    EXPECT_TRUE(contains(again, fitted(enlarge_request(60, 20), 60) + "\r\n" + fitted(kEnlargeHint, 60))) << again;
  }
}

}  // namespace
}  // namespace kal
