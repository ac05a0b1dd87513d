// Finding words in the text, and the help page: the search field on the
// status line, the found characters marked, next and previous, the German
// umlauts folded like the other letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stub/pager_screen.h"

namespace kal::test {
namespace {

constexpr int kRows = 24;
constexpr std::uint8_t kText = 15, kMark = 112;
const KeyStroke kSlash{'/', 0x35}, kS{'s', 0x1F}, kN{'n', 0x31};

// Opens the field with `open`, types the term and presses Enter.
void find(Pager& p, const std::string& term, KeyStroke open = kSlash) {
  p.keys({open});
  p.type(term);
  p.keys({key::enter});
}

TEST(PagerSearch, WordOnOneLineOfALongTextIsFoundMarkedFoundAgainThenNotFound) {
  PagerText t{numbered_lines(3000)};  // read from the file
  t.lines[2499] = "Hier steht die Wortsuche, und am Ende noch einmal: wortsuche";
  Bytes file = pager_file(t);
  Pager p(file);
  p.keys({kSlash});
  p.type("WORTSUCHE");
  EXPECT_EQ(p.status().substr(0, 18), " Suche: WORTSUCHE_");
  p.keys({key::enter});
  // Line 2,500 at the top, the word in the status colours.
  EXPECT_TRUE(shows_status(p.pc, 2500, 3000, share(2499, 3000)));
  EXPECT_EQ(p.pc.row_text(0), record(t.lines[2499]));
  EXPECT_EQ(columns_in(p.pc, 0, kMark), marked(15, 9));
  for (int r = 1; r < kRows; ++r) ASSERT_EQ(columns_in(p.pc, r, kMark), marked(0, 0)) << r;
  // Again: the second one on the same line; the page stays.
  p.keys({pager_key::f3});
  EXPECT_TRUE(shows_status(p.pc, 2500, 3000, share(2499, 3000)));
  EXPECT_EQ(columns_in(p.pc, 0, kMark), marked(51, 9));
  // No more: a beep, the message, the page as it was.
  int beeps = p.pc.beeps();
  p.keys({pager_key::f3});
  EXPECT_EQ(p.pc.beeps(), beeps + 1);
  EXPECT_TRUE(shows_status(p.pc, 2500, 3000, share(2499, 3000), "Nicht gefunden"));
  for (int r = 0; r < kRows; ++r) ASSERT_EQ(p.pc.row_text(r), record(t.lines[2499 + r])) << r;
  EXPECT_EQ(columns_in(p.pc, 0, kMark), marked(51, 9)) << "the mark stays";
  EXPECT_EQ(columns_in(p.pc, 0, kText), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.........xxxxxxxxxxxxxxxxxxxx");
  // The message lasts until the next key.
  p.keys({kN});
  EXPECT_TRUE(shows_status(p.pc, 2500, 3000, share(2499, 3000), "Nicht gefunden"));
  EXPECT_EQ(p.pc.beeps(), beeps + 2);
  // Back: the first one, then nothing before it.
  p.keys({pager_key::shift_f3});
  EXPECT_EQ(columns_in(p.pc, 0, kMark), marked(15, 9));
  EXPECT_TRUE(shows_status(p.pc, 2500, 3000, share(2499, 3000)));
  p.keys({pager_key::shift_f3});
  EXPECT_TRUE(shows_status(p.pc, 2500, 3000, share(2499, 3000), "Nicht gefunden"));
  // From elsewhere the search starts after the top line again.
  p.keys({key::home, kN});
  EXPECT_TRUE(shows_status(p.pc, 2500, 3000, share(2499, 3000)));
  EXPECT_EQ(columns_in(p.pc, 0, kMark), marked(15, 9));
  // And backwards from a page below it.
  p.keys({key::end, pager_key::shift_f3});
  EXPECT_TRUE(shows_status(p.pc, 2500, 3000, share(2499, 3000)));
  EXPECT_EQ(columns_in(p.pc, 0, kMark), marked(51, 9));
}

TEST(PagerSearch, LettersMatchWithoutRegardToCaseUmlautsIncluded) {
  // CP437: ä 84h, Ä 8Eh, ö 94h, Ö 99h, ü 81h, Ü 9Ah.
  PagerText t{numbered_lines(40)};
  t.lines[3] = "\x8Erger \x81" "ber \x99l";
  t.lines[4] = "\x84rger \x9A" "BER \x94L";
  t.lines[5] = "arger uber ol Arger";
  t.lines[6] = "ende im letzten Feld" + blanks(56) + "ENDE";
  struct Case {
    std::string term;
    std::vector<std::pair<int, int>> found;  // rows and columns, in order
  };
  const Case cases[] = {
      {"\x84rger", {{3, 0}, {4, 0}}},
      {"\x8ERGER", {{3, 0}, {4, 0}}},
      {"\x9A" "ber", {{3, 6}, {4, 6}}},
      {"\x94l", {{3, 11}, {4, 11}}},
      {"\x99L", {{3, 11}, {4, 11}}},
      {"aRGER", {{5, 0}, {5, 14}}},
      {"ende", {{6, 0}, {6, 76}}},
      {"ende ", {{6, 0}}},
      {"ENDE  ", {}},
  };
  Bytes file = pager_file(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Pager p(file);
    find(p, c.term, kS);
    for (auto [row, col] : c.found) {
      EXPECT_TRUE(shows_status(p.pc, 1, 40, share(0, 40))) << "found in view: the page stays";
      EXPECT_EQ(columns_in(p.pc, row, kMark), marked(col, static_cast<int>(c.term.size()))) << row;
      p.keys({pager_key::f3});
    }
    EXPECT_TRUE(shows_status(p.pc, 1, 40, share(0, 40), "Nicht gefunden"));
  }
}

TEST(PagerSearch, FieldTakesBackspaceAndEscapeKeepsTheLastTerm) {
  PagerText t{numbered_lines(200)};
  t.lines[50] = "eins";
  t.lines[120] = "zwei";
  t.lines[150] = "eins";
  Pager p(pager_file(t));
  p.keys({kSlash});
  p.type("zwx");
  p.keys({pager_key::backspace});
  p.type("ei");
  EXPECT_EQ(p.status(), " Suche: zwei_" + blanks(67));
  p.keys({key::enter});
  EXPECT_TRUE(shows_status(p.pc, 121, 200, share(120, 200)));
  find(p, "eins");
  EXPECT_TRUE(shows_status(p.pc, 151, 200, share(150, 200)));
  // Escape leaves the page and the term as they were.
  p.keys({key::home, kSlash});
  p.type("zwei");
  p.keys({key::escape});
  EXPECT_TRUE(shows_page(p.pc, t.lines, 0));
  EXPECT_TRUE(shows_status(p.pc, 1, 200, share(0, 200)));
  p.keys({pager_key::f3});
  EXPECT_TRUE(shows_status(p.pc, 51, 200, share(50, 200)));
  // Nothing typed: nothing searched.
  p.keys({kSlash, key::enter});
  EXPECT_TRUE(shows_status(p.pc, 51, 200, share(50, 200)));
  EXPECT_EQ(p.pc.beeps(), 0);
}

TEST(PagerSearch, NextWithoutATermAsksForOne) {
  PagerText t{numbered_lines(100)};
  t.lines[60] = "gesucht";
  for (KeyStroke k : {pager_key::f3, kN, pager_key::shift_f3}) {
    Pager p(pager_file(t));
    p.keys({k});
    EXPECT_EQ(p.status(), " Suche: _" + blanks(71));
    p.type("GESUCHT");
    p.keys({key::enter});
    EXPECT_TRUE(shows_status(p.pc, 61, 100, share(60, 100)));
  }
}

TEST(PagerSearch, FoundPlaceNearTheEndShowsTheLastPage) {
  PagerText t{numbered_lines(100)};
  t.lines[97] = "fast am Ende";
  Pager p(pager_file(t));
  find(p, "am ende");
  for (int r = 0; r < kRows; ++r) ASSERT_EQ(p.pc.row_text(r), record(t.lines[100 - kRows + r])) << r;
  EXPECT_TRUE(shows_status(p.pc, 100 - kRows + 1, 100, 100));
  EXPECT_EQ(columns_in(p.pc, 97 - (100 - kRows), kMark), marked(5, 7));
  // The mark moves with its line and comes back with it.
  p.keys({key::up});
  EXPECT_EQ(columns_in(p.pc, 97 - (100 - kRows) + 1, kMark), marked(5, 7));
  p.keys({key::page_up, key::end});
  EXPECT_EQ(columns_in(p.pc, 97 - (100 - kRows), kMark), marked(5, 7));
}

TEST(PagerHelp, ListsEveryKeyAndAnyKeyReturnsToTheSamePlace) {
  PagerText t{numbered_lines(300)};
  Bytes file = pager_file(t);
  for (KeyStroke help : {key::f1, KeyStroke{'h', 0x23}, KeyStroke{'H', 0x23}}) {
    Pager p(file);
    p.keys({key::page_down, key::down});
    p.keys({help});
    std::string page;
    for (int r = 0; r < kRows; ++r) page += p.pc.row_text(r) + "\n";
    for (const char* k : {"Pfeil auf/ab", "Bild auf/ab", "Enter", "Leertaste", "Pos1, Ende", "Textende", "/, S",
                          "F3, N", "Umschalt+F3", "G, Z", "F1, H", "ESC, Q", "Anzeige beenden", "R\x81" "cktaste",
                          "Zeile zur\x81" "ck", "r\x81" "ckw\x84" "rts weitersuchen", "Jede Taste"})
      EXPECT_NE(page.find(k), std::string::npos) << k << " missing from\n" << page;
    EXPECT_TRUE(shows_status(p.pc, 26, 300, share(25, 300)));
    for (KeyStroke back : {key::escape, KeyStroke{'q', 0x10}, key::end}) {
      SCOPED_TRACE(back.scan);
      p.keys({back});
      EXPECT_TRUE(shows_page(p.pc, t.lines, 25)) << "any key returns";
      p.keys({help});
    }
  }
}

}  // namespace
}  // namespace kal::test
