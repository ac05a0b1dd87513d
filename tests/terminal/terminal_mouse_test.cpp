// The mouse driver made from terminal reports: motion counters, button
// status, press counts, and a quick click that must not get lost.
#include "platform/terminal/mouse_reports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/terminal/input_waiter.h"

namespace kal {
namespace {

MouseReport at(int col, int row) {
  MouseReport m;
  m.button = 3;
  m.motion = true;
  m.col = col;
  m.row = row;
  return m;
}
MouseReport press(int button, int col = 10, int row = 5) {
  MouseReport m;
  m.button = button;
  m.press = true;
  m.col = col;
  m.row = row;
  return m;
}
MouseReport release(int button, int col = 10, int row = 5) {
  MouseReport m = press(button, col, row);
  m.press = false;
  m.release = true;
  return m;
}

MouseReport wheel(int direction, bool shift = false) {
  MouseReport m;
  m.button = direction;
  m.wheel = true;
  m.shift = shift;
  m.col = 10;
  m.row = 5;
  return m;
}

TEST(TerminalMouse, PointerMotionCountsNothingButTellsWhereItIs) {
  TerminalMouse mouse(true);
  mouse.report(at(10, 5));
  mouse.report(at(12, 5));
  mouse.report(press(0, 11, 3));  // a click elsewhere is no motion either
  mouse.report(release(0, 11, 3));
  MouseMotion m = mouse.read_motion();
  EXPECT_EQ(m.horizontal, 0);
  EXPECT_EQ(m.vertical, 0);
  MouseStatus s = mouse.position_and_buttons();
  EXPECT_EQ(s.x, 10 * 8);
  EXPECT_EQ(s.y, 2 * 8);
}

TEST(TerminalMouse, WheelNotchesFillTheMotionCountersUntilRead) {
  struct Case {
    const char* what;
    std::vector<MouseReport> reports;
    int h, v;  // in notches
  };
  const Case cases[] = {
      {"up", {wheel(0)}, 0, -1},
      {"down twice", {wheel(1), wheel(1)}, 0, 2},
      {"left", {wheel(2)}, -1, 0},
      {"right", {wheel(3)}, 1, 0},
      {"Shift with up is left", {wheel(0, true)}, -1, 0},
      {"Shift with down is right", {wheel(1, true)}, 1, 0},
      {"up and down cancel", {wheel(0), wheel(1)}, 0, 0},
  };
  for (const auto& c : cases) {
    TerminalMouse mouse(true);
    for (const auto& r : c.reports) mouse.report(r);
    EXPECT_EQ(mouse.has_input(), c.h != 0 || c.v != 0) << c.what;
    MouseMotion m = mouse.read_motion();
    EXPECT_EQ(m.horizontal, c.h * TerminalMouse::kMickeysPerCell) << c.what;
    EXPECT_EQ(m.vertical, c.v * TerminalMouse::kMickeysPerCell) << c.what;
    EXPECT_FALSE(mouse.has_input()) << c.what;
  }
}

TEST(TerminalMouse, HasInputWhileAButtonIsDownOrAClickIsUnseen) {
  TerminalMouse mouse(true);
  EXPECT_FALSE(mouse.has_input());
  mouse.report(press(0));
  EXPECT_TRUE(mouse.has_input());
  mouse.report(release(0));
  EXPECT_TRUE(mouse.has_input());  // the click has not been seen yet
  mouse.button_press_info(0xFFFF);
  EXPECT_FALSE(mouse.has_input());
}

TEST(TerminalMouse, ButtonBitsAreLeftRightMiddle) {
  const std::pair<int, std::uint16_t> buttons[] = {{0, 1}, {2, 2}, {1, 4}};
  for (auto [terminal_button, bit] : buttons) {
    TerminalMouse mouse(true);
    mouse.report(press(terminal_button));
    EXPECT_EQ(mouse.position_and_buttons().buttons, bit);
    mouse.report(release(terminal_button));
    EXPECT_EQ(mouse.position_and_buttons().buttons, 0);
  }
}

TEST(TerminalMouse, HeldButtonStaysUntilReleased) {
  TerminalMouse mouse(true);
  mouse.report(press(0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mouse.position_and_buttons().buttons, 1);
    EXPECT_EQ(mouse.button_press_info(0xFFFF).buttons, 1);
  }
  mouse.report(release(0));
  EXPECT_EQ(mouse.position_and_buttons().buttons, 0);
}

// A release that never comes (dropped while the terminal was too small)
// must not hold the button for ever: the next key, the next other report
// or a resize ends the hold. A press nobody has looked at yet still shows
// once, as a click does.
TEST(TerminalMouse, AHoldEndsWithTheNextKeyReportOrResize) {
  struct Case {
    const char* name;
    void (*end)(TerminalMouse&);
    std::uint16_t after;  // the buttons down afterwards
  } cases[] = {
      {"key or resize", [](TerminalMouse& m) { m.release_held(); }, 0},
      {"wheel", [](TerminalMouse& m) { m.report(wheel(0)); }, 0},
      {"the other button", [](TerminalMouse& m) { m.report(press(2)); }, 2},
      {"the same button again", [](TerminalMouse& m) { m.report(press(0)); }, 1},
  };
  for (const Case& c : cases) {
    TerminalMouse mouse(true);
    mouse.report(press(0));
    EXPECT_EQ(mouse.position_and_buttons().buttons, 1) << c.name;
    c.end(mouse);
    EXPECT_EQ(mouse.position_and_buttons().buttons, c.after) << c.name;
    EXPECT_EQ(mouse.button_press_info(0xFFFF).buttons, c.after) << c.name;
  }
  TerminalMouse unseen(true);
  unseen.report(press(0));
  unseen.release_held();
  EXPECT_EQ(unseen.button_press_info(0xFFFF).buttons, 1);
  EXPECT_EQ(unseen.position_and_buttons().buttons, 0);
}

TEST(TerminalMouse, ClickBetweenTwoLooksIsSeenOnce) {
  TerminalMouse mouse(true);
  mouse.report(press(0));
  mouse.report(release(0));
  // The poll sees it down, the press information too; then it is gone.
  EXPECT_EQ(mouse.position_and_buttons().buttons, 1);
  EXPECT_EQ(mouse.button_press_info(0xFFFF).buttons, 1);
  EXPECT_EQ(mouse.position_and_buttons().buttons, 0);
  EXPECT_EQ(mouse.button_press_info(0xFFFF).buttons, 0);
}

TEST(TerminalMouse, ReleaseAfterTheProgramSawTheButtonIsNotLatched) {
  TerminalMouse mouse(true);
  mouse.report(press(0));
  EXPECT_EQ(mouse.position_and_buttons().buttons, 1);
  mouse.report(release(0));  // between the status call and the press information
  EXPECT_EQ(mouse.button_press_info(0xFFFF).buttons, 0);
}

TEST(TerminalMouse, PressCountsPerButtonResetWhenRead) {
  TerminalMouse mouse(true);
  mouse.report(press(0, 3, 4));
  mouse.report(release(0, 3, 4));
  mouse.report(press(0, 6, 7));
  MousePress p = mouse.button_press_info(0);
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.x, 5 * 8);
  EXPECT_EQ(p.y, 6 * 8);
  EXPECT_EQ(mouse.button_press_info(0).count, 0);
  EXPECT_EQ(mouse.button_press_info(1).count, 0);
}

TEST(TerminalMouse, UnknownReleaseAndDragWithoutButtonClearAll) {
  TerminalMouse mouse(true);
  mouse.report(press(2));
  mouse.position_and_buttons();
  mouse.report(release(3));  // an X10 release does not say which
  EXPECT_EQ(mouse.position_and_buttons().buttons, 0);
  mouse.report(press(0));
  mouse.position_and_buttons();
  mouse.report(at(11, 5));  // motion reported with no button held
  EXPECT_EQ(mouse.position_and_buttons().buttons, 0);
}

TEST(TerminalMouse, WheelIsNoButtonAndSetupIsRecorded) {
  TerminalMouse mouse(true);
  MouseReport wheel = press(1);
  wheel.press = false;
  wheel.wheel = true;
  mouse.report(wheel);
  EXPECT_EQ(mouse.position_and_buttons().buttons, 0);
  mouse.set_horizontal_limits(8, 624);
  mouse.set_vertical_limits(192, 8);
  mouse.set_mickey_ratio(512, 256);
  mouse.set_double_speed(2048);
  EXPECT_EQ(mouse.setup().max_x, 624);
  EXPECT_EQ(mouse.setup().min_y, 8);
  EXPECT_EQ(mouse.setup().mickey_h, 512);
  EXPECT_EQ(mouse.setup().double_speed, 2048);
  EXPECT_TRUE(mouse.installed());
  EXPECT_FALSE(TerminalMouse(false).installed());
}

// Each look at the driver has the waiter take what the terminal sent first.
TEST(TerminalMouse, ReadsTakeTheTerminalsReportsFirst) {
  int fd[2];
  ASSERT_EQ(::pipe(fd), 0);
  InputWaiter in(fd[0]);
  TerminalMouse mouse(true, &in);
  in.feeds(mouse);
  auto send = [&](std::string_view s) { ASSERT_EQ(::write(fd[1], s.data(), s.size()), ssize_t(s.size())); };
  send("\x1b[<0;10;5M");  // the left button down
  EXPECT_EQ(mouse.position_and_buttons().buttons, 1);
  send("\x1b[<65;10;5M");  // a wheel notch down
  EXPECT_EQ(mouse.read_motion().vertical, TerminalMouse::kMickeysPerCell);
  send("\x1b[<2;10;5M");  // the right button down
  EXPECT_EQ(mouse.button_press_info(1).count, 1);
  ::close(fd[0]);
  ::close(fd[1]);
}

}  // namespace
}  // namespace kal
