// The mouse as a second keyboard: the order of its rules, the pause after
// a mouse-made key, and how it shares the wait with the keyboard.
#include <gtest/gtest.h>

#include <optional>

#include "app/settings.h"
#include "input/keys.h"
#include "input/line_editor.h"
#include "input_fixture.h"
#include "screen/windows.h"

namespace kal::test {
namespace {

class MouseKeys : public InputTest {
 protected:
  MouseKeys() : InputTest(true) {}
};

struct MouseCase {
  const char* what;
  std::uint16_t buttons;
  std::int16_t h, v;
  std::uint8_t key;
  bool arrow;
};

TEST_F(MouseKeys, LaterRulesWin) {
  const MouseCase cases[] = {
      {"left button", 1, 0, 0, 13, false},
      {"right button", 2, 0, 0, 27, false},
      {"both buttons", 3, 0, 0, 27, false},
      {"left", 0, -3, 0, 75, true},
      {"right", 0, 4, 0, 77, true},
      {"up", 0, 0, -1, 72, true},
      {"down", 0, 0, 2, 80, true},
      {"diagonal up-right", 0, 5, -1, 72, true},
      {"diagonal down-left", 0, -5, 1, 80, true},
      {"motion over a button", 1, 4, 0, 77, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.mouse.buttons = c.buttons;
    fake.mouse.motion = {c.h, c.v};
    EXPECT_EQ(wait_for_input(), c.key);
    EXPECT_EQ(mouse_arrow(), c.arrow);
  }
}

TEST_F(MouseKeys, PausesAfterAMouseKeySoAHeldButtonRepeatsTenTimesASecond) {
  fake.mouse.buttons = 1;
  std::vector<std::uint64_t> times;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(wait_for_input(), 13);
    times.push_back(fake.clock.now_ms());
  }
  // One poll of 1 ms, then the 100 ms pause.
  EXPECT_EQ(times, (std::vector<std::uint64_t>{101, 202, 303}));
}

TEST_F(MouseKeys, MouseKeyComesBeforeAWaitingKey) {
  fake.keys.type("x");
  fake.mouse.motion = {3, 0};
  EXPECT_EQ(wait_for_input(), 77);
  EXPECT_TRUE(mouse_arrow());
  const auto after_mouse = fake.clock.now_ms();
  EXPECT_EQ(wait_for_input(), 'x');
  EXPECT_FALSE(mouse_arrow());
  EXPECT_EQ(fake.clock.now_ms(), after_mouse);  // a keyboard key has no pause
}

TEST_F(MouseKeys, SpaceFromTheKeyboardIsNotTakenForNoMouseKey) {
  fake.keys.type(" ");
  EXPECT_EQ(wait_for_input(), 32);
  EXPECT_EQ(fake.clock.now_ms(), 0u);
}

TEST_F(MouseKeys, MiddleButtonEndsThePollButTheKeyboardGivesTheKey) {
  fake.mouse.buttons = 4;
  fake.keys.type("q", 500);
  EXPECT_EQ(wait_for_input(), 'q');
  EXPECT_EQ(fake.clock.now_ms(), 500u);
}

TEST_F(MouseKeys, PollsEveryMillisecondUntilTheMouseMoves) {
  // A key that arrives later than the mouse would still be waited for; the
  // motion is seen at the first poll after it happened.
  fake.keys.mouse_pending = [this] {
    if (fake.clock.now_ms() == 40) fake.mouse.motion = {0, -2};
    return fake.mouse.motion.vertical != 0;
  };
  EXPECT_EQ(wait_for_input(), 72);
  EXPECT_EQ(fake.clock.now_ms(), 140u);
}

TEST_F(MouseKeys, SetUpPreparesTheDriverInItsOrder) {
  EXPECT_EQ(fake.mouse.calls, (std::vector<std::string>{"0004", "0007", "0008", "0013", "000F"}));
}

TEST_F(MouseKeys, InputPendingOnMotionOrKeyButNotOnAHeldButton) {
  fake.mouse.buttons = 1;
  EXPECT_FALSE(input_pending());
  fake.mouse.motion = {0, 1};
  EXPECT_TRUE(input_pending());
  EXPECT_FALSE(input_pending());  // the read reset the counters
  fake.keys.type("a");
  EXPECT_TRUE(input_pending());
}

// A button that is let go between the status call and the press-information
// call: the poll has ended, but the press information holds no button, so
// the key comes from the keyboard.
class ReleasedInBetween : public FakeMouse {
 public:
  MouseStatus position_and_buttons() override { return {1, 0, 0}; }
  MousePress button_press_info(std::uint16_t) override { return {0, 0, 0, 0}; }
};

TEST(MouseReleased, ButtonLetGoBeforeThePressInformationGivesNoKey) {
  VirtualClock clock;
  ScriptedKeyboard keys(clock);
  ReleasedInBetween mouse;
  mouse.present = true;
  RecordingSpeaker speaker(clock);
  NullDisplay display;
  Dos dos({"/usr/bin/kalvisto"});
  Pc machine(keys, mouse, clock, speaker, display, dos);
  Pc* previous = install_pc(&machine);
  detect_mouse();
  keys.type("q", 300);
  EXPECT_EQ(wait_for_input(), 'q');
  EXPECT_EQ(clock.now_ms(), 300u);  // no pause after a mouse key either
  install_pc(previous);
}

class NoMouse : public InputTest {};

TEST_F(NoMouse, KeyboardAloneWithoutPauseOrDriverCalls) {
  fake.mouse.buttons = 1;  // a driver that is not installed is never asked
  fake.mouse.motion = {5, 5};
  fake.keys.type("a");
  fake.keys.ext(59);
  EXPECT_EQ(wait_for_input(), 'a');
  EXPECT_EQ(wait_for_input(), 0);
  EXPECT_EQ(wait_for_input(), 59);
  EXPECT_EQ(fake.clock.now_ms(), 0u);
  EXPECT_TRUE(fake.mouse.calls.empty());
  EXPECT_FALSE(input_pending());
  EXPECT_FALSE(mouse_present());
}

}  // namespace
}  // namespace kal::test

namespace kal::test {
namespace {

// Each machine keeps its own state: a second machine built where the first
// one stood starts with no mouse, no window, no last key, no settings and
// no field colours of the first.
TEST(MachineState, ASecondMachineStartsClean) {
  std::optional<FakePc> fake;
  fake.emplace();
  fake->mouse.present = true;
  detect_mouse();
  open_window("Erste", 10, 5, 40, 12);
  set_last_key(27);
  settings().margin = 7;
  field_colour_toggle();  // the next toggle would give the done colours
  ASSERT_TRUE(mouse_present());
  ASSERT_EQ(window_count(), 1);
  const FakePc* first = &*fake;

  fake.reset();
  fake.emplace();
  ASSERT_EQ(&*fake, first) << "the probe wants the second machine at the first one's address";
  EXPECT_FALSE(mouse_present());
  EXPECT_EQ(window_count(), 0);
  EXPECT_EQ(last_key(), 0);
  EXPECT_EQ(settings().margin, 1);
  field_colour_toggle();
  EXPECT_EQ(fake->machine.con.attr(), 0x1E) << "the editing colours first";
  detect_mouse();
  EXPECT_FALSE(mouse_present());
}

}  // namespace
}  // namespace kal::test
