// Texts longer than DOS loads of a COM file: the stub reads them from its
// own file, shows every line and the right total, and falls back to the
// records in memory when the file fails it later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stub/pager_screen.h"

namespace kal::test {
namespace {

constexpr int kRows = 24;

struct LongText {
  PagerText text;
  Bytes file;
};

// Built once: 100,000 lines make an 8 MB file.
const LongText& long_text(int lines) {
  static std::vector<std::pair<int, LongText>> made;
  for (auto& m : made)
    if (m.first == lines) return m.second;
  LongText t;
  t.text.lines = numbered_lines(lines);
  t.text.lines.back() = "die letzte Zeile";
  t.file = pager_file(t.text);
  made.emplace_back(lines, std::move(t));
  return made.back().second;
}

DosOptions junk_filled() {
  DosOptions o;
  o.junk = 'J';
  return o;
}

TEST(PagerLongText, EveryLineIsShownWithTheRightTotal) {
  for (int n : {3000, 100000}) {
    SCOPED_TRACE(n);
    const LongText& t = long_text(n);
    Pager p(t.file, junk_filled());
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, 0));
    EXPECT_TRUE(shows_status(p.pc, 1, n, 0));
    ASSERT_EQ(p.keys({key::end}), Stop::waiting_for_key);
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, n - kRows));
    EXPECT_EQ(p.pc.row_text(kRows - 1), record("die letzte Zeile"));
    EXPECT_TRUE(shows_status(p.pc, n - kRows + 1, n, 100));
    // Line by line and page by page back, across the ends of what is read
    // at once.
    p.keys({key::up, key::page_up});
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, n - 2 * kRows - 1));
    for (int i = 0; i < 12; ++i) p.keys({key::page_up});
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, n - 14 * kRows - 1));
    for (int i = 0; i < 30; ++i) p.keys({key::down});
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, n - 14 * kRows + 29));
    p.keys({key::home});
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, 0));
    EXPECT_TRUE(shows_status(p.pc, 1, n, 0));
    EXPECT_TRUE(p.pc.unhandled().empty());
    EXPECT_EQ(p.keys({key::escape}), Stop::ended);
    EXPECT_EQ(p.pc.exit_code(), 0);
  }
}

TEST(PagerLongText, GoToLineShowsItAtTheTop) {
  const LongText& t = long_text(100000);
  struct Case {
    const char* name;
    KeyStroke key;
    std::string typed;
    long top;
  };
  const KeyStroke g{'g', 0x22}, z{'Z', 0x2C};
  const Case cases[] = {
      {"a line", g, "12345", 12344},
      {"Z as G", z, "12345", 12344},
      {"the last line: the last page", g, "100000", 100000 - kRows},
      {"beyond the text: the last page", g, "99999999", 100000 - kRows},
      {"line 1", g, "1", 0},
      {"line 0 as line 1", g, "0", 0},
      {"only digits are taken", g, "12a3-4 5", 12344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pager p(t.file);
    ASSERT_EQ(p.keys({key::page_down, c.key}), Stop::waiting_for_key);
    EXPECT_EQ(p.status(), " Zeile: _" + blanks(71));
    p.type(c.typed);
    p.keys({key::enter});
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, c.top));
    EXPECT_TRUE(shows_status(p.pc, c.top + 1, 100000, c.top == 12344 ? 12 : c.top == 0 ? 0 : 100));
  }
}

TEST(PagerLongText, GoToLineFieldTakesBackspaceAndEscape) {
  const LongText& t = long_text(3000);
  Pager p(t.file);
  p.keys({key::page_down, {'g', 0x22}});
  p.type("129");
  EXPECT_EQ(p.status().substr(0, 12), " Zeile: 129_");
  p.keys({pager_key::backspace, pager_key::backspace});
  p.type("5");
  EXPECT_EQ(p.status().substr(0, 12), " Zeile: 15_ ");
  p.keys({key::enter});
  EXPECT_TRUE(shows_page(p.pc, t.text.lines, 14));
  // Escape, or Enter on nothing typed, leaves the page where it was.
  for (std::vector<KeyStroke> ks : {std::vector<KeyStroke>{{'g', 0x22}, {'7', 0x08}, key::escape},
                                    std::vector<KeyStroke>{{'g', 0x22}, key::enter},
                                    std::vector<KeyStroke>{{'g', 0x22}, pager_key::backspace, key::enter}}) {
    p.keys(ks);
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, 14));
    EXPECT_TRUE(shows_status(p.pc, 15, 3000, share(14, 3000)));
  }
}

// The file is read a page at a time through a cache of its own: however
// long the text, the stub uses the same memory beside its 64 KB segment.
TEST(PagerLongText, MemoryDoesNotGrowWithTheText) {
  std::vector<std::size_t> used;
  for (int n : {3000, 100000}) {
    SCOPED_TRACE(n);
    DosOptions o = junk_filled();
    Pager p(long_text(n).file, o);
    int reads = p.pc.file_reads();
    p.keys({key::end});
    EXPECT_LE(p.pc.file_reads() - reads, 1) << "a page takes at most one read";
    p.keys({key::home, key::page_down, key::page_down, {'g', 0x22}});
    p.type(std::to_string(n / 2));
    p.keys({key::enter, key::page_down});
    const std::uint32_t above = DosEmulator::linear(static_cast<std::uint16_t>(o.psp + 0x1000), 0);
    std::vector<std::uint8_t> m = p.pc.read(above, DosEmulator::linear(o.memory_top, 0) - above);
    std::size_t last = m.size();
    while (last > 0 && m[last - 1] == 'J') --last;
    used.push_back(last);
  }
  EXPECT_EQ(used[0], used[1]);
  EXPECT_LE(used[0], 16u * 1024 + 16) << "the cache is small";
}

TEST(PagerLongText, ReadFailingLaterShowsTheRecordsInMemoryFromThere) {
  const LongText& t = long_text(3000);
  Pager p(t.file, junk_filled());
  p.keys({{'g', 0x22}});
  p.type("700");
  p.keys({key::enter});
  EXPECT_TRUE(shows_page(p.pc, t.text.lines, 699));
  p.pc.fail_reads_after(0);
  // The next read fails: the page stays where it was as far as the text
  // in memory reaches, and the total is what can be reached now.
  ASSERT_EQ(p.keys({key::end}), Stop::waiting_for_key) << p.pc.fault();
  long total = p.total();
  EXPECT_GT(total, 700);
  EXPECT_LT(total, 820);
  EXPECT_TRUE(shows_page(p.pc, t.text.lines, total - kRows));
  EXPECT_EQ(p.pc.open_files(), 0);
  p.keys({key::home});
  EXPECT_TRUE(shows_page(p.pc, t.text.lines, 0));
  p.keys({{'g', 0x22}});
  p.type("3000");
  p.keys({key::enter});
  EXPECT_TRUE(shows_page(p.pc, t.text.lines, total - kRows));
  EXPECT_TRUE(shows_status(p.pc, total - kRows + 1, total, 100, "F1 Hilfe", true)) << "the text goes on";
}

}  // namespace
}  // namespace kal::test
