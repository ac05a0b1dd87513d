// The readers of the editor and of the command keys, the last key, the
// keyboard flush and the user abort.
#include <gtest/gtest.h>

#include "input/keys.h"
#include "input_fixture.h"

namespace kal::test {
namespace {

struct EditKeyCase {
  const char* what;
  std::string keys;                    // bytes from the keyboard
  std::uint16_t buttons = 0;           // or the mouse
  MouseMotion motion{};
  bool extended;
  std::uint8_t key;
  std::uint8_t last;
};

class EditingKey : public InputTest {
 protected:
  EditingKey() : InputTest(true) {}
};

TEST_F(EditingKey, ReportsExtendedAndTheLastKey) {
  const EditKeyCase cases[] = {
      {"F1", std::string("\0;", 2), 0, {}, true, 59, 59},
      {"letter a", "a", 0, {}, false, 97, 0},
      {"Escape", "\x1b", 0, {}, true, 27, 27},
      {"Enter", "\r", 0, {}, false, 13, 0},
      {"letter H is no Up", "H", 0, {}, false, 72, 0},
      {"mouse up", "", 0, {0, -1}, true, 72, 72},
      {"left button", "", 1, {}, false, 13, 0},
      {"right button", "", 2, {}, true, 27, 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_last_key(99);
    fake.keys.type(c.keys);
    fake.mouse.buttons = c.buttons;
    fake.mouse.motion = c.motion;
    EditKey k = read_editing_key();
    EXPECT_EQ(k.extended, c.extended);
    EXPECT_EQ(k.key, c.key);
    EXPECT_EQ(last_key(), c.last);
  }
}

class CommandKey : public InputTest {};

TEST_F(CommandKey, ABurstYieldsItsLastKey) {
  fake.keys.type("abc");
  fake.keys.type("d", 1000);  // not yet typed when the burst ends
  EXPECT_EQ(read_command_key(), 'c');
  EXPECT_EQ(read_command_key(), 'd');
}

TEST_F(CommandKey, UpAndTheLetterHAreTheSame) {
  fake.keys.ext(72);
  EXPECT_EQ(read_command_key(), 72);
  fake.keys.type("H");
  EXPECT_EQ(read_command_key(), 72);
}

TEST_F(CommandKey, HidesTheCursorWhileWaitingAndShowsTheUnderlineAfter) {
  fake.keys.type("x");
  read_command_key();
  ASSERT_FALSE(waits.shown.empty());
  EXPECT_TRUE(waits.shown.back().cursor_hidden);
  EXPECT_EQ(con().cursor_start(), 6);
  EXPECT_EQ(con().cursor_end(), 7);
}

class CommandKeyMouse : public InputTest {
 protected:
  CommandKeyMouse() : InputTest(true) {}
};

TEST_F(CommandKeyMouse, AMouseKeyCountsAsOneOfTheBurst) {
  fake.mouse.motion = {0, -1};
  EXPECT_EQ(read_command_key(), 72);
  // A key typed during the pause after the mouse key ends the burst.
  fake.mouse.motion = {0, 3};
  fake.keys.type("z", fake.clock.now_ms() + 10);
  EXPECT_EQ(read_command_key(), 'z');
}

class Flush : public InputTest {
 protected:
  Flush() : InputTest(true) {}
};

TEST_F(Flush, DropsTheWaitingKeysOnlyAndLeavesTheMouseAlone) {
  fake.keys.type("abc");
  fake.keys.type("later", 500);
  fake.mouse.motion = {1, 0};
  flush_keyboard();
  EXPECT_EQ(fake.keys.left(), 5u);
  EXPECT_EQ(fake.mouse.motion.horizontal, 1);
}

int g_hook_calls = 0;
void abort_hook() {
  ++g_hook_calls;
  halt(2);
}

class UserAbort : public InputTest {
 protected:
  ~UserAbort() override { set_user_abort(nullptr); }
};

TEST_F(UserAbort, EndsWithCodeTwoWithoutAHook) {
  set_user_abort(nullptr);
  EXPECT_EQ(fake.run([] { user_abort_now(); }), 2);
}

TEST_F(UserAbort, CallsTheRegisteredHook) {
  g_hook_calls = 0;
  set_user_abort(&abort_hook);
  EXPECT_EQ(fake.run([] { user_abort_now(); }), 2);
  EXPECT_EQ(g_hook_calls, 1);
}

}  // namespace
}  // namespace kal::test

namespace kal::test {
namespace {

// Keys from a script (stdin not a terminal): the same keyboard, scripted.
struct ScriptedMachine : FakePc {
  ScriptedMachine() {
    keys.script = true;
    detect_mouse();
  }
};

TEST(ScriptedKeys, EveryKeyOfAScriptCounts) {
  ScriptedMachine m;
  m.keys.type("ab\r");
  EXPECT_EQ(read_command_key(), 'a');
  flush_keyboard();
  EXPECT_EQ(read_command_key(), 'b');
  EXPECT_EQ(read_command_key(), 13);
}

}  // namespace
}  // namespace kal::test
