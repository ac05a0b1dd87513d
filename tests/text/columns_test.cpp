// The columns of a line as a terminal shows it: TAB stops every 8 columns
// with the blanks after it kept, overstrike by BS, control codes as blanks.
#include "text/columns.h"

#include <gtest/gtest.h>

#include "text_fixture.h"

namespace kal::test {
namespace {

TEST(Columns, TabsBackspacesAndControlCodes) {
  struct Case {
    const char* what;
    std::string line;
    std::string columns;
  };
  const Case cases[] = {
      {"TAB at column 0", "\tx", "        x"},
      {"TAB after 7 characters", "1234567\tx", "1234567 x"},
      {"TAB after 8 characters", "12345678\tx", "12345678        x"},
      {"two TABs", "x\t\ty", "x               y"},
      {"the blanks after a TAB stay", "a\t   z", "a          z"},
      {"a table of TABs and blanks", "0000 0000\t    0101", "0000 0000       " "    0101"},
      {"TAB at the end", "ab\t", "ab"},
      {"BS and the same letter: bold", "N\bNa\bam\bme\be", "Name"},
      {"underline before the letter", "_\bx_\by", "xy"},
      {"underline after the letter", "x\b_y\b_", "xy"},
      {"underline over a blank", "a \b_b", "a_b"},
      {"a letter over underline", "_\bX", "X"},
      {"a letter over another", "ab\bc", "ac"},
      {"BS at column 0 does nothing", "\b\bab", "ab"},
      {"BS back over a TAB's blanks", "a\t\bb", "a      b"},
      {"BS then TAB keeps what is written", "abcdef\b\b\b\tz", "abcdef  z"},
      {"several BS go back as far", "abcd\b\b\bXY", "aXYd"},
      {"other control codes are blanks", "a\x1b" "b\x01" "c\x1f" "d\x07" "e\x0c" "f", "a b c d e f"},
      {"code 0 stays", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"high codes stay", "\x84\xDB\xFF", "\x84\xDB\xFF"},
      {"a control code over a letter is a blank", "ab\b\x1b" "c", "a c"},
  };
  std::string cells;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string got(line_columns(c.line, true, cells));
    got.erase(got.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, c.columns);
  }
}

TEST(Columns, ALineWithoutControlCodesIsItsOwnColumns) {
  std::string cells = "left over";
  const std::string line = "plain text";
  std::string_view got = line_columns(line, false, cells);
  EXPECT_EQ(got.data(), line.data());
  EXPECT_EQ(got, line);
}

TEST(Columns, TabsAndOverstrikeInTheirRecords) {
  // The manual page's bold and underline, as nroff writes them, and a
  // table whose TABs are followed by blanks.
  EXPECT_EQ(records_of("B\bBO\bOL\bLD\bD und _\bu_\bn_\bt_\be_\br", 1), (Lines{record(1, "BOLD und unter")}));
  EXPECT_EQ(records_of("0000 0000\t    0101", 0), (Lines{record(0, "0000 0000" + std::string(11, ' ') + "0101")}));
  // The columns count before the margin: with a TAB the line is 81 wide.
  EXPECT_EQ(records_of(std::string(72, 'a') + "\t" + "b", 0), (Lines{std::string(72, 'a') + "        ", record(0, "b")}));
}

}  // namespace
}  // namespace kal::test
