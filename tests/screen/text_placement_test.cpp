#include "screen/text_placement.h"

#include "screen_fixture.h"

namespace kal::test {
namespace {

using TextPlacementTest = ScreenTest;

TEST_F(TextPlacementTest, DirectWriteRunsOnIntoTheNextRow) {
  con().gotoxy(5, 6);
  con().set_attr(0x17);
  direct_write(79, 0, 0x4E, Str("abc"));
  EXPECT_EQ(at(80, 1), (Cell{'a', 0x4E}));
  EXPECT_EQ(at(1, 2), (Cell{'b', 0x4E}));
  EXPECT_EQ(at(2, 2), (Cell{'c', 0x4E}));
  EXPECT_EQ(at(3, 2), (Cell{' ', 7}));
  // Neither the cursor nor the attribute moved.
  EXPECT_EQ(con().where_x(), 5);
  EXPECT_EQ(con().where_y(), 6);
  EXPECT_EQ(con().attr(), 0x17);
}

TEST_F(TextPlacementTest, DirectWriteStopsAtTheLastCell) {
  fill_pattern();
  auto expected = con().cells();
  expected[1998] = Cell{'w', 0x70};
  expected[1999] = Cell{'x', 0x70};
  direct_write(78, 24, 0x70, Str("wxyz"));
  EXPECT_EQ(con().cells(), expected);
}

TEST_F(TextPlacementTest, DirectWriteIgnoresTheCurrentWindow) {
  con().window(10, 10, 20, 12);
  direct_write(0, 0, 0x0A, Str("top"));
  EXPECT_EQ(row_text(fake, 1), Str("top"));
}

TEST_F(TextPlacementTest, EmptyTextChangesNothingInAnyWriter) {
  fill_pattern();
  con().gotoxy(4, 4);
  const View before = view();
  direct_write(10, 10, 0x1F, Str());
  centred_line(5, Str());
  plain_direct_write(3, 3, Str());
  blank_fill(10, 1, 9, 25);   // x2 < x1
  blank_fill(1, 10, 80, 9);   // y2 < y1
  double_frame(1, 4, 80, 4);  // y2 = y1
  double_frame(1, 5, 80, 3);
  double_frame(10, 1, 9, 4);
  EXPECT_EQ(view(), before);
}

TEST_F(TextPlacementTest, CentredLineColumns) {
  struct Case {
    Str text;
    int first_col1;
  } cases[] = {
      {"--Textfarben--", 34},  // (80 - 14) div 2 = 33, 0-based
      {"abc", 39},             // odd length: the extra blank goes right
      {Str::of('x', 80), 1},
  };
  for (const auto& c : cases) {
    FakePc machine;
    machine.machine.con.set_attr(0x1E);
    centred_line(18, c.text);
    const Console& k = machine.machine.con;
    EXPECT_EQ(k.cell(c.first_col1 - 1, 17), (Cell{c.text[0], 0x1E}));
    if (c.first_col1 > 1) {
      EXPECT_EQ(k.cell(c.first_col1 - 2, 17).ch, ' ');
    }
    int last = c.first_col1 - 1 + static_cast<int>(c.text.size()) - 1;
    EXPECT_EQ(k.cell(last, 17).ch, c.text[c.text.size() - 1]);
    if (last < 79) {
      EXPECT_EQ(k.cell(last + 1, 17).ch, ' ');
    }
  }
}

TEST_F(TextPlacementTest, BlankFillClearsRowsInTheCurrentAttribute) {
  fill_pattern();
  con().set_attr(0x1F);
  blank_fill(1, 1, 80, 4);
  for (int i = 0; i < 320; ++i) EXPECT_EQ(con().cells()[i], (Cell{' ', 0x1F})) << i;
  EXPECT_EQ(at(1, 5).ch, 'A' + 320 % 26);
}

TEST_F(TextPlacementTest, PlainDirectWriteIsOneBasedInTheCurrentAttribute) {
  con().set_attr(0x2E);
  plain_direct_write(80, 2, Str("ab"));
  EXPECT_EQ(at(80, 2), (Cell{'a', 0x2E}));
  EXPECT_EQ(at(1, 3), (Cell{'b', 0x2E}));
}

TEST_F(TextPlacementTest, DoubleFrameAroundTheBanner) {
  con().set_attr(0x1F);
  double_frame(1, 1, 80, 4);
  const char h = static_cast<char>(205);
  EXPECT_EQ(row_text(fake, 1), Str::of(static_cast<char>(201)) + Str::of(h, 78) + static_cast<char>(187));
  for (int y : {2, 3}) {
    EXPECT_EQ(at(1, y), (Cell{186, 0x1F}));
    EXPECT_EQ(at(80, y), (Cell{186, 0x1F}));
    EXPECT_EQ(at(2, y), (Cell{' ', 7}));
  }
  EXPECT_EQ(row_text(fake, 4), Str::of(static_cast<char>(200)) + Str::of(h, 78) + static_cast<char>(188));
  EXPECT_EQ(at(40, 4).attr, 0x1F);
  EXPECT_EQ(row_text(fake, 5), Str());
  EXPECT_EQ(con().where_x(), 1);
  EXPECT_EQ(con().where_y(), 5);
}

TEST_F(TextPlacementTest, SmallDoubleFrame) {
  double_frame(3, 2, 6, 4);
  EXPECT_EQ(Str(std::string_view(fake.row(2)).substr(2, 4)),
            Str("╔══╗"));
  EXPECT_EQ(at(3, 3).ch, 186);
  EXPECT_EQ(at(6, 3).ch, 186);
  EXPECT_EQ(at(4, 3).ch, ' ');
  EXPECT_EQ(Str(std::string_view(fake.row(4)).substr(2, 4)),
            Str("╚══╝"));
  EXPECT_EQ(con().where_x(), 7);
  EXPECT_EQ(con().where_y(), 4);
}

}  // namespace
}  // namespace kal::test
