#include "screen/line_input.h"

#include "screen_fixture.h"

namespace kal::test {
namespace {

using LineInputTest = ScreenTest;

TEST_F(LineInputTest, EchoesEditsAndEndsWithEnter) {
  struct Case {
    const char* keys;
    Str line;
  } cases[] = {
      {"hello\r", "hello"},
      {"\b\bab\bc\r", "ac"},           // Backspace at the start does nothing
      {"abc\x1b" "de\r", "de"},        // Escape drops what was typed
      {"a\x01\tb\r", "ab"},            // control characters are not taken
      {"\r", ""},
  };
  for (const auto& c : cases) {
    FakePc machine;
    machine.keys.type(c.keys);
    machine.machine.con.gotoxy(3, 2);
    EXPECT_EQ(read_line(), c.line) << c.keys;
    EXPECT_EQ(Str(std::string_view(machine.row(2)).substr(2, c.line.size())), c.line);
    EXPECT_EQ(machine.machine.con.cell(2 + static_cast<int>(c.line.size()), 1).ch, ' ') << c.keys;
  }
}

TEST_F(LineInputTest, ExtendedKeysAreDropped) {
  fake.keys.type("a");
  fake.keys.ext(75);
  fake.keys.ext(13);  // scan code 13 is not Enter
  fake.keys.type("b\r");
  EXPECT_EQ(read_line(), Str("ab"));
}

TEST_F(LineInputTest, EndedInputEndsTheLine) {
  fake.keys.type("par");
  EXPECT_EQ(read_line(), Str("par"));
  EXPECT_EQ(fake.keys.reads_after_end, 0);
}

}  // namespace
}  // namespace kal::test
