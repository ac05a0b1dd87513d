// The one-line editor: its keys, the field it draws and how it ends.
#include "input/line_editor.h"

#include <gtest/gtest.h>

#include "editor_keys.h"
#include "input_fixture.h"

namespace kal::test {
namespace {

using namespace keys;

class LineEditor : public InputTest {
 protected:
  static constexpr int kX = 5, kY = 3;
  Str edit(const std::string& initial, int max, const std::string& typed) {
    fake.keys.type(typed);
    return edit_line(Str(initial), static_cast<std::uint8_t>(max), kX, kY);
  }
};

struct EditCase {
  const char* what;
  std::string initial;
  int max;
  std::string keys;
  std::string result;
  std::uint8_t last;
};

TEST_F(LineEditor, Keys) {
  const EditCase cases[] = {
      {"typing appends", "ab", 8, "cd" + kEnter, "abcd", 0},
      {"overwrite inside the text", "abcd", 8, kLeft + kLeft + "X" + kEnter, "abXd", 0},
      {"insert mode inserts", "abcd", 8, kLeft + kLeft + kIns + "XY" + kEnter, "abXYcd", 0},
      {"insert off again overwrites", "abcd", 8, kLeft + kLeft + kIns + "X" + kIns + "Y" + kEnter,
       "abXYd", 0},
      {"full text: the cursor stands on the last character", "abcdefgh", 8, "X" + kEnter, "abcdefgX", 0},
      // The refused characters still move the cursor: Z lands on the last one.
      {"full text refuses inserts", "abcdefgh", 8, kLeft + kLeft + kIns + "XY" + kIns + "Z" + kEnter,
       "abcdefgZ", 0},
      {"typing stops at the maximum", "", 3, "abcde" + kEnter, "abe", 0},
      {"a field of no room takes nothing", "", 0, "ab" + kBs + kDel + kEnter, "", 0},
      {"Backspace in a full text deletes under the cursor", "abcdefgh", 8, kBs + kEnter, "abcdefg", 0},
      {"Backspace in a full text, then typing", "abcdefgh", 8, kBs + "Z" + kEnter, "abcdefgZ", 0},
      {"Backspace in a short text deletes before the cursor", "abcd", 8, kBs + kBs + kEnter, "ab", 0},
      {"Backspace inside a short text", "abcd", 8, kLeft + kBs + kEnter, "abd", 0},
      {"Backspace at position 1 does nothing", "abcd", 8, times(4, kLeft) + kBs + kEnter, "abcd", 0},
      {"Delete inside", "abcd", 8, kLeft + kLeft + kDel + kEnter, "abd", 0},
      {"Ctrl-G deletes as Delete", "abcd", 8, times(4, kLeft) + kCtrlG + kEnter, "bcd", 0},
      {"Delete after the end changes nothing", "abcd", 8, kDel + kEnter, "abcd", 0},
      {"Ctrl-Y empties, typing starts at X", "abcd", 8, kCtrlY + "z" + kEnter, "z", 0},
      {"Ctrl-Y then Escape", "abcd", 8, kCtrlY + kEsc, "", 27},
      {"Escape keeps the changes", "abcd", 8, "e" + kEsc, "abcde", 27},
      {"Right stops after the end", "ab", 8, kLeft + kLeft + times(5, kRight) + "c" + kEnter, "abc", 0},
      {"Right stops at the maximum", "abc", 3, kLeft + kLeft + times(4, kRight) + "X" + kEnter, "abX", 0},
      {"other control characters are ignored", "ab", 8, "\x01\x1a\tc" + kEnter, "abc", 0},
      {"every character 32 to 255 is taken", "", 8, "\x84\xe1 ~" + kEnter, "\x84\xe1 ~", 0},
      {"longer initial text: cursor on its last character", "abcdefghij", 8, "X" + kEnter, "abcdefghiX", 0},
      {"Home ends without moving", "abcd", 8, kHome, "abcd", 71},
      {"End ends", "abcd", 8, kLeft + kEnd, "abcd", 79},
      {"F1 ends", "ab", 8, kF1, "ab", 59},
      {"Up ends", "ab", 8, kUp, "ab", 72},
      {"Down ends", "ab", 8, kDown, "ab", 80},
      {"PgUp ends", "ab", 8, kPgUp, "ab", 73},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_last_key(99);
    EXPECT_EQ(edit(c.initial, c.max, c.keys), Str(std::string_view(c.result)));
    EXPECT_EQ(last_key(), c.last);
    EXPECT_EQ(fake.keys.left(), 0u);
  }
}

TEST_F(LineEditor, EmptyTextShowsABlankFieldInEditingColours) {
  edit("", 8, kEnter);
  ASSERT_FALSE(waits.shown.empty());
  const Shown& s = waits.shown.front();
  for (int x = kX; x < kX + 8; ++x) {
    EXPECT_EQ(s.at(x, kY).ch, ' ');
    EXPECT_EQ(s.at(x, kY).attr, 0x1E) << x;  // yellow on blue
  }
  EXPECT_EQ(s.at(kX + 8, kY).attr, 0x07);  // nothing beyond the field
  EXPECT_EQ(s.col0, kX - 1);
  EXPECT_EQ(s.row0, kY - 1);
}

TEST_F(LineEditor, EndsInDoneColoursWithTheCursorAtTheFieldStart) {
  Str r = edit("ab", 6, "c" + kEnter);
  EXPECT_EQ(r, Str("abc"));
  EXPECT_EQ(cols(kY, kX, kX + 6), "abc    ");
  for (int x = kX; x < kX + 6; ++x) EXPECT_EQ(at(x, kY).attr, 0x70) << x;
  EXPECT_EQ(at(kX + 6, kY).attr, 0x07);
  EXPECT_EQ(con().where_x(), kX);
  EXPECT_EQ(con().where_y(), kY);
  EXPECT_EQ(con().cursor_start(), 6);
}

TEST_F(LineEditor, TheScreenFollowsEveryEdit) {
  // The screen shown before each key, as the user sees it.
  edit("abcd", 8, kLeft + kLeft + kIns + "X" + kDel + kEnter);
  ASSERT_EQ(waits.shown.size(), 6u);
  auto field = [&](const Shown& s) {
    std::string f;
    for (int x = kX; x < kX + 8; ++x) f += static_cast<char>(s.at(x, kY).ch);
    return f;
  };
  EXPECT_EQ(field(waits.shown[3]), "abcd    ");
  EXPECT_EQ(field(waits.shown[4]), "abXcd   ");
  EXPECT_EQ(waits.shown[4].col0, kX - 1 + 3);
  EXPECT_EQ(field(waits.shown[5]), "abXd    ");
}

TEST_F(LineEditor, ALongerInitialTextIsShownWholeWithoutBlanks) {
  con().gotoxy(1, kY);
  con().write(Str(std::string(30, '#')));
  edit("abcdefghij", 8, kEnter);
  EXPECT_EQ(cols(kY, kX, kX + 10), "abcdefghij#");
  EXPECT_EQ(waits.shown.front().col0, kX - 1 + 9);
}

// The file-name field of the dialogue: window columns 6 to 75, the field
// from column 19 on, 51 wide. A stored path longer than the row would hold
// moves sideways through the field instead of wrapping.
class LongPath : public LineEditor {
 protected:
  static constexpr int kWinX = 6, kFieldX = 19, kRow = 2, kMax = 51;
  static constexpr int kFirstCol0 = kWinX - 1 + kFieldX - 1;  // screen column of the field, 0-based
  LongPath() { con().window(kWinX, 8, 75, 20); }
  static std::string path(std::size_t n) {
    std::string p;
    for (std::size_t i = 0; i < n; ++i) p += static_cast<char>('A' + i % 26);
    return p;
  }
  Str edit_path(const std::string& initial, const std::string& typed) {
    fake.keys.type(typed);
    return edit_line(Str(initial), kMax, kFieldX, kRow);
  }
  // The field's 51 columns of the screen shown at a wait.
  static std::string shown_field(const Shown& s) {
    std::string f;
    for (int i = 0; i < kMax; ++i) f += static_cast<char>(s.at(kFirstCol0 + 1 + i, 9).ch);
    return f;
  }
};

TEST_F(LongPath, ShowsItsEndWithTheCursorOnTheLastCharacterAndEditsThere) {
  const std::string p = path(74);
  Str r = edit_path(p, "T" + kEnter);
  EXPECT_EQ(r, Str(p.substr(0, 73) + "T"));
  const Shown& first = waits.shown.front();
  EXPECT_EQ(shown_field(first), p.substr(23));
  EXPECT_EQ(first.col0, kFirstCol0 + kMax - 1);
  EXPECT_EQ(first.row0, 8);
  EXPECT_EQ(first.at(kFirstCol0 + 1, 9).attr, 0x1E);  // editing colours
  EXPECT_EQ(first.at(kFirstCol0 + kMax + 1, 9).ch, ' ');  // nothing past the field
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(first.at(col, 10).ch, ' ') << "wrapped to column " << col;
  // Done: the field from the path's start, in the done colours.
  EXPECT_EQ(cols(9, kFirstCol0 + 1, kFirstCol0 + kMax), p.substr(0, kMax));
  EXPECT_EQ(at(kFirstCol0 + 1, 9).attr, 0x70);
  EXPECT_EQ(row(10), "");
}

TEST_F(LongPath, TheCursorStaysInTheFieldWhereverItGoes) {
  const std::string p = path(74);
  Str r = edit_path(p, times(60, kLeft) + times(3, kRight) + kDel + kBs + kEnter);
  // Position 74, 60 left to 14, 3 right to 17: Delete takes character 17,
  // Backspace (a text still longer than the field) the one now under the cursor.
  EXPECT_EQ(r, Str(p.substr(0, 16) + p.substr(18)));
  for (const Shown& s : waits.shown) {
    EXPECT_GE(s.col0, kFirstCol0);
    EXPECT_LT(s.col0, kFirstCol0 + kMax);
    EXPECT_EQ(s.row0, 8);
  }
  // After 60 steps left the field starts at the cursor's character.
  const Shown& far_left = waits.shown[60];
  EXPECT_EQ(far_left.col0, kFirstCol0);
  EXPECT_EQ(shown_field(far_left), p.substr(13, kMax));
}

TEST_F(LongPath, ATextThatComesToFitIsShownWholeAgain) {
  const std::string p = path(53);  // one more than the row holds from column 19
  edit_path(p, kBs + kLeft + kEnter);
  // Backspace takes the last character; the cursor after the end would
  // stand past the window, so the field still shows a part.
  EXPECT_EQ(shown_field(waits.shown[1]), p.substr(2, 50) + " ");
  EXPECT_EQ(waits.shown[1].col0, kFirstCol0 + kMax - 1);
  // One step left and text and cursor fit: the text is shown whole.
  const Shown& whole = waits.shown[2];
  std::string row9;
  for (int i = 0; i < 52; ++i) row9 += static_cast<char>(whole.at(kFirstCol0 + 1 + i, 9).ch);
  EXPECT_EQ(row9, p.substr(0, 52));
  EXPECT_EQ(whole.col0, kFirstCol0 + 51);
}

TEST_F(LineEditor, ResultIsCutTo80CharactersUnlessTheFieldHoldsMore) {
  EXPECT_EQ(edit(std::string(100, 'a'), 8, kEnter), Str(std::string(80, 'a')));
  EXPECT_EQ(edit(std::string(100, 'a'), 120, "b" + kEnter), Str(std::string(100, 'a') + "b"));
}

// The name fields: 255 characters through the 51 columns of the field,
// the text moved sideways so the cursor stays in them.
class NameField : public LongPath {
 protected:
  Str edit_name(const std::string& initial, const std::string& typed) {
    fake.keys.type(typed);
    return edit_line(Str(initial), 255, kFieldX, kRow, kMax);
  }
};

TEST_F(NameField, KeysWorkAtEveryPositionOfALongName) {
  const std::string p = path(75);
  struct Case {
    const char* what;
    std::string initial, keys, result;
  } cases[] = {
      {"typed on past the field", "", p.substr(0, 60) + kEnter, p.substr(0, 60)},
      {"typed on to 150 characters", p.substr(0, 75), path(150).substr(75) + kEnter, path(150)},
      {"a stored name is edited at its end", p, "x" + kEnter, p + "x"},
      {"Backspace, then typing", p, kBs + kBs + "yz" + kEnter, p.substr(0, 73) + "yz"},
      {"overwrite far left", p, times(70, kLeft) + "#" + kEnter, p.substr(0, 5) + "#" + p.substr(6)},
      {"insert far left", p, times(70, kLeft) + kIns + "#" + kEnter, p.substr(0, 5) + "#" + p.substr(5)},
      {"Delete far left", p, times(70, kLeft) + kDel + kEnter, p.substr(0, 5) + p.substr(6)},
      {"Backspace far left", p, times(70, kLeft) + kBs + kEnter, p.substr(0, 4) + p.substr(5)},
      {"full at 255: the last character is overwritten", path(255), "!" + kEnter, path(254) + "!"},
      {"full at 255: insert refuses", path(255), kLeft + kIns + "!" + kEnter, path(255)},
      {"Ctrl-Y empties a long name", p, kCtrlY + "neu" + kEnter, "neu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    waits.shown.clear();
    EXPECT_EQ(edit_name(c.initial, c.keys), Str(std::string_view(c.result)));
    EXPECT_EQ(fake.keys.left(), 0u);
    for (const Shown& s : waits.shown) {
      EXPECT_GE(s.col0, kFirstCol0);
      EXPECT_LT(s.col0, kFirstCol0 + kMax);
      EXPECT_EQ(s.row0, 8);
      EXPECT_EQ(s.at(kFirstCol0 + kMax + 1, 9).attr & 0x70, 0) << "past the field's columns";
    }
  }
}

TEST_F(NameField, AStoredNameShowsItsEndWithTheCursorAfterIt) {
  const std::string p = path(75);
  edit_name(p, kEnter);
  const Shown& first = waits.shown.front();
  EXPECT_EQ(shown_field(first), p.substr(25) + " ");
  EXPECT_EQ(first.col0, kFirstCol0 + kMax - 1);
  // Done: from its start, within the field.
  EXPECT_EQ(cols(9, kFirstCol0 + 1, kFirstCol0 + kMax + 1), p.substr(0, kMax) + " ");
  // A short name fills the field with blanks, as wide as the field.
  waits.shown.clear();
  edit_name("ab", kEnter);
  EXPECT_EQ(shown_field(waits.shown.front()), "ab" + std::string(kMax - 2, ' '));
  EXPECT_EQ(waits.shown.front().col0, kFirstCol0 + 2);
}

TEST_F(NameField, ControlCharactersAreDrawnAsGlyphs) {
  // A newline, a carriage return, a backspace and a bell in a host name.
  const std::string name = std::string("a\nb\rc\bd\ae");
  edit_name(name, kLeft + "E" + kEnter);
  const Shown& first = waits.shown.front();
  EXPECT_EQ(shown_field(first).substr(0, name.size()), name);
  EXPECT_EQ(row(10), "") << "nothing went to the next row";
  EXPECT_EQ(fake.speaker.bells, 0);
  EXPECT_EQ(cols(9, kFirstCol0 + 1, kFirstCol0 + static_cast<int>(name.size())), name.substr(0, 8) + "E");
}

TEST_F(LineEditor, ZeroPositionTakesTheCursor) {
  con().gotoxy(12, 7);
  fake.keys.type("q" + kEnter);
  edit_line(Str(), 4, 0, 0);
  EXPECT_EQ(cols(7, 12, 15), "q   ");
  EXPECT_EQ(at(12, 7).attr, 0x70);
}

TEST_F(LineEditor, InsertSoundsAndSetsTheCursorShape) {
  // A key arrives late, so the shape is seen while the editor waits.
  fake.keys.type(kIns);
  fake.keys.type(kIns, 1000);
  fake.keys.type(kEnter, 2000);
  edit_line(Str("ab"), 8, kX, kY);
  EXPECT_EQ(fake.speaker.tones, (std::vector<Tone>{{0, 400}, {50, 600}, {100, 0}, {1000, 100}, {1050, 0}}));
  ASSERT_EQ(waits.shown.size(), 3u);
  EXPECT_EQ(waits.shown[1].cursor_start, 0);  // block
  EXPECT_EQ(waits.shown[1].cursor_end, 7);
  EXPECT_EQ(waits.shown[2].cursor_start, 6);  // underline
  EXPECT_EQ(waits.shown[2].cursor_end, 7);
}

TEST_F(LineEditor, IgnoredKeysAreSilent) {
  edit("abcdefgh", 8, times(8, kLeft) + kBs + "\x01" + kIns + "x" + kEnter);
  // Only the Insert cue sounds; nothing for Backspace at 1, Ctrl-A or the
  // character refused by the full text.
  EXPECT_EQ(fake.speaker.tones.size(), 3u);
}

TEST_F(LineEditor, MouseMovesTheCursorAndItsButtonsEnd) {
  fake.mouse.present = true;
  detect_mouse();
  fake.mouse.motion = {-4, 0};  // left: one position back
  fake.keys.type("X", 500);
  fake.keys.mouse_pending = [this] {
    if (fake.clock.now_ms() == 600) fake.mouse.buttons = 2;  // right button: Escape
    return fake.mouse.buttons != 0;
  };
  Str r = edit_line(Str("abc"), 8, kX, kY);
  EXPECT_EQ(r, Str("abX"));
  EXPECT_EQ(last_key(), 27);
}

class FieldColours : public InputTest {
 protected:
  explicit FieldColours(int mode = 3) : InputTest(false, mode) {}
};
class FieldColoursMono : public FieldColours {
 protected:
  FieldColoursMono() : FieldColours(7) {}
};

TEST_F(FieldColours, AlternateBetweenEditingAndDone) {
  // The toggle is program-wide: find the editing state first.
  field_colour_toggle();
  if (con().attr() != 0x1E) field_colour_toggle();
  EXPECT_EQ(con().attr(), 0x1E);
  field_colour_toggle();
  EXPECT_EQ(con().attr(), 0x70);
  field_colour_toggle();
  EXPECT_EQ(con().attr(), 0x1E);
  field_colour_toggle();  // leave it in the editing-next state
}

TEST_F(FieldColoursMono, WhiteOnBlackWhileEditing) {
  field_colour_toggle();
  if (con().attr() == 0x70) field_colour_toggle();
  EXPECT_EQ(con().attr(), 0x0F);
  field_colour_toggle();
  EXPECT_EQ(con().attr(), 0x70);
}

}  // namespace
}  // namespace kal::test
