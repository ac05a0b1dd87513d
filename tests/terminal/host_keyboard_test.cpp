// The host keyboard and the input waiter it reads from, over a pipe, as in
// plain mode: keys in order, Escape and ended() once the input is over, the
// Escape timeout in real time, mouse reports handed to the mouse, Ctrl-C as
// Ctrl-Break, the screen drawn before the waits.
#include "platform/terminal/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/input_waiter.h"
#include "platform/terminal/mouse_reports.h"
#include "platform/terminal/signals.h"
#include "support/fake_pc.h"

namespace kal {
namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe() {
    close_writer();
    ::close(fd[0]);
  }
  void send(const std::string& s) { ASSERT_EQ(::write(fd[1], s.data(), s.size()), ssize_t(s.size())); }
  void close_writer() {
    if (fd[1] >= 0) ::close(fd[1]);
    fd[1] = -1;
  }
};

// The display of a console, counting the drawings the waits ask for.
struct CountedDrawing : Display {
  int draws = 0;
  void flush(const Console&) override { ++draws; }
};

// A terminal that is too small to show the screen, or large enough.
struct Screen : InputWaiter::Screen {
  bool small = false;
  bool unseen() const override { return small; }
  std::optional<std::uint64_t> redraw_due() const override { return std::nullopt; }
};

std::vector<int> read_all(HostKeyboard& k, int n) {
  std::vector<int> keys;
  for (int i = 0; i < n; ++i) keys.push_back(k.read_key());
  return keys;
}

TEST(HostKeyboard, KeysThenEscapeForeverAtTheEnd) {
  host::install_signals();
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  Console con;
  CountedDrawing shown;
  con.attach(&shown, nullptr);
  in.draws(con);
  p.send("a\x1b[A\r\x1bOP");
  p.close_writer();
  EXPECT_EQ(read_all(k, 7), (std::vector<int>{'a', 0, 72, 13, 0, 59, 27}));
  EXPECT_TRUE(k.ended());
  EXPECT_FALSE(k.key_available());
  EXPECT_EQ(k.read_key(), 27);
  EXPECT_FALSE(k.wait_input(2));
  EXPECT_GT(shown.draws, 0);  // the screen is drawn before the program waits
}

TEST(HostKeyboard, EscapeAtTheEndOfInputIsEscape) {
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  p.send("x\x1b");
  p.close_writer();
  EXPECT_EQ(k.read_key(), 'x');
  EXPECT_FALSE(k.ended());
  EXPECT_EQ(k.read_key(), 27);
  EXPECT_TRUE(k.ended());
}

TEST(HostKeyboard, LoneEscapeBecomesEscapeAfterItsTimeout) {
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  p.send("\x1b");
  EXPECT_FALSE(k.key_available());
  EXPECT_TRUE(k.wait_input(200));  // comes well before the 200 ms are over
  EXPECT_TRUE(k.key_available());
  EXPECT_EQ(k.read_key(), 27);
  EXPECT_FALSE(k.ended());  // the writer is still there
  EXPECT_FALSE(k.wait_input(5));
}

TEST(HostKeyboard, MouseReportsGoToTheMouse) {
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  TerminalMouse mouse(true, &in);
  in.feeds(mouse);
  p.send("\x1b[<0;10;5M");
  EXPECT_TRUE(k.wait_input(100));
  EXPECT_FALSE(k.key_available());
  EXPECT_EQ(mouse.position_and_buttons().buttons, 1);
  p.send("\x1b[<67;12;5M");  // the horizontal wheel, to the right
  EXPECT_EQ(mouse.read_motion().horizontal, TerminalMouse::kMickeysPerCell);
}

TEST(HostKeyboard, AKeyEndsTheHoldOfAButton) {
  // Held, the button answers every look; the key that comes must still be
  // read, so it ends the hold.
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  TerminalMouse mouse(true, &in);
  in.feeds(mouse);
  p.send("\x1b[<0;10;5M");
  EXPECT_TRUE(k.wait_input(100));
  EXPECT_EQ(mouse.position_and_buttons().buttons, 1);
  p.send("\x1b[C");
  EXPECT_TRUE(k.wait_input(100));
  EXPECT_EQ(mouse.position_and_buttons().buttons, 0);
  EXPECT_EQ(read_all(k, 2), (std::vector<int>{0, 77}));
}

// What comes while the screen cannot be seen is dropped, so nothing acts
// blind; what came before waits until the screen shows; Ctrl-C still ends.
TEST(HostKeyboard, KeysTypedWhileTheScreenCannotBeSeenAreDropped) {
  test::FakePc fake;
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  TerminalMouse mouse(true);
  in.feeds(mouse);
  Screen screen;
  in.watches(screen);
  bool& small = screen.small;
  p.send("a");
  EXPECT_TRUE(k.wait_input(100));
  small = true;
  p.send("\r\x1b[A\x1b[<0;10;5M");
  EXPECT_FALSE(k.wait_input(30));
  EXPECT_FALSE(k.key_available());
  EXPECT_FALSE(mouse.has_input());  // a click on the request means nothing
  small = false;
  EXPECT_TRUE(k.key_available());
  EXPECT_EQ(k.read_key(), 'a');
  EXPECT_FALSE(k.key_available());  // Enter and Up are gone

  // A lone ESC becomes Escape only after its timeout: typed unseen, it is
  // dropped even when the screen shows by then.
  small = true;
  p.send("\x1b");
  EXPECT_FALSE(k.wait_input(5));
  small = false;
  EXPECT_FALSE(k.wait_input(100));
  EXPECT_FALSE(k.key_available());

  small = true;
  p.send("\x03");
  host::arm_break(true);
  int code = fake.run([&] {
    k.wait_input(100);
    ADD_FAILURE() << "Ctrl-C was dropped with the keys";
  });
  host::arm_break(false);
  EXPECT_EQ(code, kBreakExitCode);
}

// One wait until something comes: the writer sends after the wait began.
TEST(HostKeyboard, AwaitInputSleepsUntilTheInputComes) {
  host::install_signals();
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  TerminalMouse mouse(true, &in);
  in.feeds(mouse);
  std::promise<void> checked;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    p.send("\x1b[<65;10;5M");  // a wheel notch, not a key
    checked.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    p.send("\x1b[<65;10;5M");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    p.send("x");
  });
  k.await_input(true);  // the mouse report ends the wait of the mouse poll
  EXPECT_FALSE(k.key_available());
  EXPECT_EQ(mouse.read_motion().vertical, TerminalMouse::kMickeysPerCell);
  checked.set_value();
  k.await_input(false);  // the keyboard's own wait goes on past the mouse, until the key
  writer.join();
  EXPECT_TRUE(k.key_available());
  EXPECT_EQ(k.read_key(), 'x');
  // A button held down is input at once: the poll sees it without waiting.
  mouse.report(MouseReport{0, true, false, false, false, false, 10, 5});
  k.await_input(true);
  EXPECT_TRUE(mouse.has_input());
}

// A resize ends the wait, so a screen laid out on the terminal's rows can
// be laid out anew; the next wait waits again.
TEST(HostKeyboard, AResizeEndsTheWaitForInputOnce) {
  host::install_signals();
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  in.note_resize();
  k.await_input(false);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    p.send("y");
  });
  k.await_input(false);
  writer.join();
  EXPECT_EQ(k.read_key(), 'y');
}

TEST(HostKeyboard, CtrlCEndsTheProgramAsCtrlBreak) {
  test::FakePc fake;
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  p.send("\x03");
  host::arm_break(true);
  int code = fake.run([&] {
    k.read_key();
    ADD_FAILURE() << "Ctrl-C came back as a key";
  });
  host::arm_break(false);
  EXPECT_EQ(code, kBreakExitCode);
}

TEST(HostKeyboard, TerminalGoneEndsTheProgramAsAHangUp) {
  host::install_signals();
  test::FakePc fake;
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  in.end_is_hang_up = true;
  p.close_writer();
  host::arm_break(true);
  // The mouse poll asks again and again; it must not go on for ever.
  int code = fake.run([&] {
    for (int i = 0; i < 100; ++i) k.wait_input(1);
    ADD_FAILURE() << "still waiting after the terminal went away";
  });
  host::arm_break(false);
  EXPECT_EQ(code, kBreakExitCode);
}

TEST(HostKeyboard, CtrlCBeforeTheProgramRunsWaitsForIt) {
  test::FakePc fake;
  Pipe p;
  InputWaiter in(p.fd[0]);
  HostKeyboard k(in);
  p.send("\x03z");
  int code = fake.run([&] { EXPECT_EQ(k.read_key(), 'z'); });
  EXPECT_EQ(code, -1);
  // Not a key, and no end before the program runs; once it runs, it ends.
  host::arm_break(true);
  EXPECT_EQ(fake.run([&] { host::service(); }), kBreakExitCode);
  host::arm_break(false);
}

}  // namespace
}  // namespace kal
