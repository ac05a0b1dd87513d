// The "J/N [ ]" question: what it accepts, how it answers a wrong key,
// and that it never waits on input that has ended.
#include <gtest/gtest.h>

#include "input/keys.h"
#include "input_fixture.h"

namespace kal::test {
namespace {

class YesNo : public InputTest {
 protected:
  YesNo() : InputTest(true) {}
};

struct YesNoCase {
  const char* what;
  std::string keys;
  char answer;
  int wrong_keys;  // each answered by one 440 Hz tone
};

TEST_F(YesNo, AcceptsJAndNInEitherCase) {
  const YesNoCase cases[] = {
      {"j", "j", 'J', 0},
      {"J", "J", 'J', 0},
      {"n", "n", 'N', 0},
      {"wrong keys first", "xy\rN", 'N', 3},
      {"Enter is a wrong key", "\rj", 'J', 1},
      {"extended J (scan code 74)", std::string("\0J", 2), 'J', 1},
      {"extended N (scan code 78)", std::string("\0N", 2), 'N', 1},
      {"extended F1: 0 and 59 both wrong", std::string("\0;n", 3), 'N', 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.speaker.tones.clear();
    con().gotoxy(10, 4);
    fake.keys.type(c.keys);
    EXPECT_EQ(yes_no_prompt(), c.answer);
    EXPECT_EQ(cols(4, 10, 16), std::string("J/N [") + c.answer + "]");
    EXPECT_EQ(con().where_x(), 16);  // just after the accepted letter
    EXPECT_EQ(con().where_y(), 4);
    EXPECT_EQ(fake.speaker.tones.size(), static_cast<std::size_t>(2 * c.wrong_keys));
  }
}

TEST_F(YesNo, AWrongKeySounds440HzFor50MsAndIsBlankedAgain) {
  con().gotoxy(1, 2);
  fake.keys.type("x");
  fake.keys.type("n", 1000);
  EXPECT_EQ(yes_no_prompt(), 'N');
  EXPECT_EQ(fake.speaker.tones, (std::vector<Tone>{{0, 440}, {50, 0}}));
  // While it waited for the second key the wrong one was gone.
  ASSERT_FALSE(waits.shown.empty());
  const Shown& s = waits.shown.back();
  EXPECT_EQ(s.at(6, 2).ch, ' ');
  EXPECT_EQ(s.col0, 5);
}

TEST_F(YesNo, ReadsTheKeyboardOnlyNotTheMouse) {
  fake.mouse.buttons = 1;  // a held left button is no Enter here
  fake.mouse.motion = {3, 3};
  fake.keys.type("j", 20);
  EXPECT_EQ(yes_no_prompt(), 'J');
  EXPECT_EQ(fake.mouse.motion.horizontal, 3);
}

TEST_F(YesNo, TakesNWhenTheInputHasEnded) {
  con().gotoxy(1, 1);
  EXPECT_EQ(yes_no_prompt(), 'N');
  EXPECT_TRUE(fake.speaker.tones.empty());
  EXPECT_EQ(row(1), "J/N [N]");
}

TEST_F(YesNo, KeepsTheCurrentAttribute) {
  con().set_attr(0x1E);
  con().gotoxy(1, 1);
  fake.keys.type("j");
  yes_no_prompt();
  for (int x = 1; x <= 7; ++x) EXPECT_EQ(at(x, 1).attr, 0x1E) << x;
}

}  // namespace
}  // namespace kal::test
