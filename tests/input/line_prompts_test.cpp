// The short input and the file-name input around the line editor.
#include <gtest/gtest.h>

#include "editor_keys.h"
#include "input/keys.h"
#include "input/line_editor.h"
#include "input_fixture.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

using namespace keys;

class Prompts : public InputTest {
 protected:
  Prompts() { set_user_abort(nullptr); }
  std::string shown_cols(const Shown& s, int y, int from, int to) {
    std::string r;
    for (int x = from; x <= to; ++x) r += static_cast<char>(s.at(x, y).ch);
    return r;
  }
};

TEST_F(Prompts, ShortInputEditsEightCharactersUnderItsHelpLine) {
  con().set_attr(0x17);
  con().gotoxy(20, 10);
  fake.keys.type("123456789" + kEnter);
  Str result;
  short_field_input(Str("old"), result);
  EXPECT_EQ(result, Str("old12349"));  // the field holds 8

  const std::string help = "Tasten: ESC, Crtl-Y, \x11 \x10, Insert, Delete, Backspace und Enter";
  EXPECT_EQ(shown_cols(waits.shown[0], 13, 3, 2 + static_cast<int>(help.size())), help);
  EXPECT_EQ(waits.shown[0].at(3, 13).attr, 0x1F);
  EXPECT_EQ(cols(13, 3, 2 + static_cast<int>(help.size())), help);  // it stays

  EXPECT_EQ(row(10).substr(19), "old12349");
  EXPECT_EQ(at(20, 10).attr, 0x1F);  // white on the kept background
  EXPECT_EQ(at(28, 10).attr, 0x17);  // the rest of the line cleared
  EXPECT_EQ(con().where_x(), 1);
  EXPECT_EQ(con().where_y(), 11);
  EXPECT_EQ(con().attr(), 0x17);
}

TEST_F(Prompts, EscapeInTheShortInputAbortsTheRun) {
  con().gotoxy(20, 10);
  fake.keys.type("ab" + kEsc);
  Str result;
  EXPECT_EQ(fake.run([&] { short_field_input(Str(), result); }), 2);
  EXPECT_EQ(result, Str("ab"));
}

TEST_F(Prompts, FileNameInputFieldReachesColumn70AndItsHelpLineGoes) {
  con().gotoxy(19, 5);
  fake.keys.type("x" + kEnter);
  Str result;
  file_name_input(Str("brief.txt"), result);
  EXPECT_EQ(result, Str("brief.txtx"));
  EXPECT_EQ(last_key(), 0);

  const Shown& s = waits.shown[0];
  for (int x = 19; x <= 69; ++x) EXPECT_EQ(s.at(x, 5).attr, 0x1E) << x;  // 51 characters
  EXPECT_EQ(s.at(70, 5).attr, 0x07);
  const std::string help = cp437("Tasten: ESC, Crtl-Y, Insert, DEL, Backspace, Enter, F1 : Auswählen");
  EXPECT_EQ(shown_cols(s, 13, 1, static_cast<int>(help.size())), help);

  EXPECT_EQ(row(13), "");
  EXPECT_EQ(row(5).substr(18), "brief.txtx");
  EXPECT_EQ(at(19, 5).attr, 0x0F);
  EXPECT_EQ(con().where_y(), 6);
}

TEST_F(Prompts, FileNameInputLeavesEscapeToItsCaller) {
  con().gotoxy(19, 5);
  fake.keys.type("a" + kEsc);
  Str result;
  EXPECT_EQ(fake.run([&] { file_name_input(Str(), result); }), -1);
  EXPECT_EQ(result, Str("a"));
  EXPECT_EQ(last_key(), 27);
}

TEST_F(Prompts, FileNameInputNearTheRightEdgeKeepsAOneCharacterField) {
  con().gotoxy(75, 5);
  fake.keys.type("ab" + kEnter);
  Str result;
  file_name_input(Str(), result);
  EXPECT_EQ(result, Str("ab"));  // the name scrolls through its one column
  for (const Shown& s : waits.shown) {
    EXPECT_EQ(s.at(75, 5).attr, 0x1E);
    EXPECT_EQ(s.at(76, 5).attr, 0x07);
    EXPECT_EQ(s.at(1, 6).attr, 0x07);  // nothing wrapped below
  }
  EXPECT_EQ(row(5).substr(74), "a");
}

// A name longer than the field is kept whole; on its row it shows as far
// as the field reaches, so the questions below keep their rows.
TEST_F(Prompts, FileNameInputKeepsALongNameOnItsRow) {
  con().window(6, 8, 75, 20);
  con().gotoxy(19, 2);
  std::string name;
  for (int i = 0; i < 150; ++i) name += static_cast<char>('a' + i % 26);
  fake.keys.type(name + kEnter);
  Str result;
  file_name_input(Str(), result);
  EXPECT_EQ(result, Str(name));
  EXPECT_EQ(row(9).substr(23), name.substr(0, 51));
  EXPECT_EQ(row(10), "");
  EXPECT_EQ(con().where_y(), 3);
}

struct BrowseCase {
  const char* what;
  std::string browser_keys;
  bool chosen;
  std::uint8_t last;
};

TEST_F(Prompts, F1ReplacesTheTypedTextWithTheBrowsersResult) {
  TempDir tree;
  tree.file("A.TXT");
  const std::string dir = fake.dos.current_dir().str();
  const BrowseCase cases[] = {
      {"a file chosen", kEnter, true, 0},
      {"browser left with Escape", kEsc, false, 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    waits.shown.clear();
    // The dialogue's own window; the browser uses the whole screen.
    con().window(2, 2, 79, 24);
    con().gotoxy(18, 4);
    fake.keys.type("typed" + kF1 + c.browser_keys);
    Str result;
    file_name_input(Str("old"), result);
    const std::string expected = c.chosen ? dir + "\\A.TXT" : "";
    EXPECT_EQ(result, Str(std::string_view(expected)));
    EXPECT_EQ(last_key(), c.last);
    EXPECT_EQ(waits.shown.back().at(30, 7).ch, 0xDA);  // frame at screen column 30, row 7
    EXPECT_EQ(con().win_x1(), 2);
    EXPECT_EQ(con().win_y2(), 24);
    EXPECT_EQ(cols(5, 19, 19 + static_cast<int>(expected.size())), expected + " ");
  }
}

}  // namespace
}  // namespace kal::test
