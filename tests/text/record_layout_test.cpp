// A line as its records: the margin, the line moved into its margin when it
// fits only so, and longer lines wrapped at a blank, nothing cut.
#include "text/record_layout.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/reference_record.h"
#include "text/columns.h"
#include "text_fixture.h"

namespace kal::test {
namespace {

std::string chars(std::size_t n, char c) { return std::string(n, c); }

TEST(RecordLayout, LinesAndTheirRecords) {
  const std::string x79 = chars(79, 'x'), x80 = chars(80, 'x'), x81 = chars(81, 'x');
  // The blank is character 41, so both halves fit any margin up to 40 and the wrap falls in the
  // same place for margins 0 and 7.
  const std::string two_words = chars(40, 'a') + " " + chars(40, 'b');  // 81 characters
  struct Case {
    const char* what;
    std::string line;
    int margin;
    Lines records;
    bool reshaped;
  };
  // The room is 80 minus the margin. A line wider than the room but not than 80 moves left just
  // far enough: 79 characters with margin 7 start at column 1. Beyond 80 it wraps within the room:
  // 81 characters with margin 7 give 73 and 8. In the case of the last blank that fits, the room
  // is 79 and 75 + 1 + 4 would be 80, so yyyy goes to the next record.
  const Case cases[] = {
      {"short line", "kurz", 1, {record(1, "kurz")}, false},
      {"empty line", "", 7, {record(0, "")}, false},
      {"79 characters, margin 0", x79, 0, {record(0, x79)}, false},
      {"79 characters, margin 1", x79, 1, {record(1, x79)}, false},
      {"79 characters, margin 7: into the margin", x79, 7, {record(1, x79)}, true},
      {"80 characters, margin 0", x80, 0, {record(0, x80)}, false},
      {"80 characters, margin 1: into the margin", x80, 1, {record(0, x80)}, true},
      {"80 characters, margin 7: into the margin", x80, 7, {record(0, x80)}, true},
      {"81 characters, margin 0: a word longer than the room", x81, 0, {x80, record(0, "x")}, true},
      {"81 characters, margin 1", x81, 1, {record(1, x79), record(1, "xx")}, true},
      {"81 characters, margin 7", x81, 7, {record(7, chars(73, 'x')), record(7, chars(8, 'x'))}, true},
      {"81 characters in two words, margin 0", two_words, 0, {record(0, chars(40, 'a')), record(0, chars(40, 'b'))}, true},
      {"81 characters in two words, margin 7", two_words, 7, {record(7, chars(40, 'a')), record(7, chars(40, 'b'))}, true},
      {"trailing blanks do not count", x79 + "          ", 1, {record(1, x79)}, false},
      {"wrap at the last blank that fits", chars(75, 'x') + " yyyy zz", 1,
       {record(1, chars(75, 'x')), record(1, "yyyy zz")}, true},
      {"a word longer than the room between short ones", "ab " + chars(100, 'c') + " de", 0,
       {record(0, "ab"), record(0, chars(80, 'c')), record(0, chars(20, 'c') + " de")}, true},
      {"blanks at the wrap are dropped", chars(78, 'a') + "     bbb", 1, {record(1, chars(78, 'a')), record(1, "bbb")}, true},
      {"the first record keeps the indentation", "    " + chars(76, 'x') + " end", 0,
       {record(0, "    " + chars(76, 'x')), record(0, "end")}, true},
      {"a first piece of blanks alone takes the room", chars(100, ' ') + "wort", 0, {record(0, ""), record(0, "wort")}, true},
      {"code 0 is a character", chars(80, 'x') + std::string(1, '\0'), 0, {x80, record(0, std::string(1, '\0'))}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t reshaped = 0;
    EXPECT_EQ(records_of(c.line, c.margin, &reshaped), c.records);
    // The count is of lines, not of records: a line wrapped into three records still adds one.
    EXPECT_EQ(reshaped, c.reshaped ? 1u : 0u);
  }
}

// A margin of 80 or more would leave no room, so one column is kept. Lines of up to 80 characters
// still move into the margin and end at the last column: "ab" starts at 80 - 2 = 78. The 81
// characters must wrap, one to a record, which gives 81 records.
TEST(RecordLayout, MarginsPastTheRecordLeaveOneColumn) {
  EXPECT_EQ(records_of("ab", 80), (Lines{record(78, "ab")}));
  EXPECT_EQ(records_of("abc", 200), (Lines{record(77, "abc")}));
  EXPECT_EQ(records_of(chars(81, 'q'), 95).size(), 81u);
}

// A paragraph of 2,000 characters, as a Markdown or a word processor's
// text holds it: every word shows, in order, each record as full as the
// next word allows.
TEST(RecordLayout, AParagraphOf2000CharactersFillsItsRecords) {
  std::string paragraph;
  // A fixed seed gives the same paragraph on each run, so a failure can be repeated.
  std::uint32_t seed = 4711;
  while (paragraph.size() < 2000) {
    seed = seed * 1103515245u + 12345u;
    if (!paragraph.empty()) paragraph += ' ';
    // Words of 1 to 12 letters, each one letter repeated. They are shorter than the smallest room
    // below, 60 columns, so no word has to be cut, and rejoining the records with single blanks
    // can restore the paragraph.
    paragraph += chars(1 + (seed >> 16) % 12, static_cast<char>('a' + (seed >> 8) % 26));
  }
  for (int margin : {0, 1, 7, 20}) {
    SCOPED_TRACE("margin " + std::to_string(margin));
    const std::size_t room = 80 - static_cast<std::size_t>(margin);
    Lines records = records_of(paragraph, margin);
    std::vector<std::string> texts;
    for (const std::string& r : records) {
      // The margin is checked before it is cut off; otherwise text that had slipped into it would
      // vanish unnoticed.
      ASSERT_EQ(r.substr(0, static_cast<std::size_t>(margin)), chars(static_cast<std::size_t>(margin), ' '));
      std::string t = r.substr(static_cast<std::size_t>(margin));
      t.erase(t.find_last_not_of(' ') + 1);
      // Must come before front(), which needs a string that is not empty.
      ASSERT_FALSE(t.empty());
      ASSERT_NE(t.front(), ' ');
      texts.push_back(t);
    }
    std::string joined;
    for (const std::string& t : texts) joined += (joined.empty() ? "" : " ") + t;
    // Equality shows at once that no word is lost, doubled, cut or out of order.
    EXPECT_EQ(joined, paragraph);
    // The last record has no next word and may be short, so it is left out.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
      const std::string next_word = texts[i + 1].substr(0, texts[i + 1].find(' '));
      // The 1 is the blank between them. With a room of 80, a record of 75 characters before a
      // word of 5 passes, as 81 would not fit; before a word of 4 it fails, as 80 would have.
      EXPECT_GT(texts[i].size() + 1 + next_word.size(), room) << "record " << i << " could take the next word";
    }
  }
}

// A line that fits and has neither a TAB before a blank nor a BS gives
// the record the rule always gave, byte for byte (the rule step by step,
// as the writer's earlier record maker was held against it).
TEST(RecordLayout, ALineThatFitsGivesTheRecordItAlwaysGave) {
  std::uint32_t seed = 2024;
  // The comma operator steps the seed first and then returns 15 of its higher bits, a number from
  // 0 to 32767.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  // An array of single characters has no closing zero, so sizeof is the number of entries and the
  // '\0' in it is a real choice. The blank stands twice to come up more often. BS is absent, as
  // the rule compared here does not cover it.
  const char alphabet[] = {'\t', ' ', ' ', 'a', 'b', 'Z', '\x1b', '\x01', '\x1f', '\0', '\xe4', '\xff', '\x7f', '_'};
  int tried = 0;
  std::string cells;
  for (int round = 0; round < 40000; ++round) {
    std::string line;
    const std::size_t len = next() % 120;
    for (std::size_t k = 0; k < len; ++k) line += alphabet[next() % sizeof alphabet];
    const int margin = static_cast<int>(next() % 21);
    if (line.find("\t ") != std::string::npos) continue;
    std::string_view columns = line_columns(line, true, cells);
    // For a line of blanks alone find_last_not_of gives npos, and adding 1 wraps it to 0, the
    // right length.
    std::size_t length = columns.find_last_not_of(' ') + 1;
    // Columns are measured, not bytes, since one TAB can take 8. Wider lines are moved or wrapped,
    // which the reference record does not describe.
    if (length > 80 - static_cast<std::size_t>(margin)) continue;
    ++tried;
    ASSERT_EQ(records_of(line, margin), (Lines{reference_record(line, margin)}))
        << "round " << round << ", margin " << margin;
  }
  // Guards the two skips above: if they dropped nearly every line, the loop would pass without
  // having compared much.
  EXPECT_GT(tried, 10000);
}

TEST(RecordLayout, CountsTheLinesItReshapes) {
  RecordLayout layout(1);
  RecordBytes out;
  for (std::string_view line : {"kurz", "", "", "x"}) layout.add(line, false, out);
  EXPECT_EQ(layout.reshaped_lines(), 0u);
  const std::string x80(80, 'x'), x200(200, 'x');
  layout.add(x80, false, out);   // into its margin
  // The room is 79, so 200 characters split into 79, 79 and 42.
  EXPECT_EQ(layout.add(x200, false, out), 3u);  // wrapped: one line, three records
  EXPECT_EQ(layout.reshaped_lines(), 2u);
  // The layout appends to out on every call: 4 short lines, 1 moved line and 3 wrapped records
  // make 8 records, and the two empty lines have theirs among them.
  EXPECT_EQ(out.bytes.size(), 8u * 80u);
}

}  // namespace
}  // namespace kal::test
