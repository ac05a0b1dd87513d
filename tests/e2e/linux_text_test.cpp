// Linux texts (LF line ends, UTF-8, long paragraphs) made into pager files
// by the built program: every word reaches the records, in order, and the
// pager in the emulated PC shows a wrapped paragraph whole, umlauts as the
// PC shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/dos_emulator.h"
#include "support/temp_dir.h"
#include "text/source_text.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;
constexpr int kRows = 24;

// The pager file of text, made in plain mode with the offered margin of 1.
std::string convert(const std::string& text, std::string* screen = nullptr) {
  TempDir work{false};
  work.write("text.txt", text);
  RunResult r = run_binary(kOut / "kalvisto", {"text.txt", "text.com"}, {"\r"}, work.path, kOut.string() + ":/usr/bin:/bin");
  EXPECT_EQ(r.code, 0) << r.screen;
  if (screen) *screen = r.screen;
  return work.read("TEXT.COM");
}

// The records of a pager file: what lies between the stub and the ESC.
std::vector<std::string> records_of(const std::string& pager) {
  const std::size_t stub = std::min<std::size_t>(fs::file_size(kOut / "kalvisto.ovl"), 4095);
  std::vector<std::string> records;
  if (pager.size() < stub + 1 || pager.back() != '\x1b') {
    ADD_FAILURE() << "no pager file";
    return records;
  }
  EXPECT_EQ((pager.size() - stub - 1) % 80, 0u);
  for (std::size_t at = stub; at + 80 <= pager.size() - 1; at += 80) records.push_back(pager.substr(at, 80));
  return records;
}

std::vector<std::string> words_of(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& l : lines) {
    std::istringstream in(l);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

// The lines of a text in CP437, as the program reads them.
std::vector<std::string> cp437_lines(const std::string& text) {
  struct Lines final : LineSink {
    std::vector<std::string> all;
    void line(std::string_view t, bool) override { all.emplace_back(t); }
  } sink;
  SourceText reader;
  reader.feed(text, sink);
  reader.finish(sink);
  return sink.all;
}

// Pages through the whole text and returns each row as shown.
std::vector<std::string> shown_rows(const std::string& pager, std::size_t lines) {
  DosEmulator pc;
  std::vector<std::string> rows;
  if (!pc.load(std::vector<std::uint8_t>(pager.begin(), pager.end()))) {
    ADD_FAILURE() << pc.load_error();
    return rows;
  }
  pc.run();
  rows.resize(lines);
  // The last page ends with the last line, so it may overlap the one before.
  const std::size_t last_top = lines > kRows ? lines - kRows : 0;
  for (std::size_t top = 0;; top = std::min(top + kRows, last_top)) {
    for (int r = 0; r < kRows && top + static_cast<std::size_t>(r) < lines; ++r) rows[top + r] = pc.row_text(r);
    if (top == last_top) break;
    pc.press(key::page_down);
    pc.run();
  }
  return rows;
}

TEST(LinuxText, TheProjectsReadmeConvertsWithEveryWordInOrder) {
  const std::string readme = TempDir::read_file(fs::path(KALVISTO_SOURCE_DIR) / "README.md");
  ASSERT_FALSE(readme.empty());
  std::string screen;
  const std::vector<std::string> records = records_of(convert(readme, &screen));
  const std::vector<std::string> words = words_of(cp437_lines(readme));
  ASSERT_GT(words.size(), 1000u);
  EXPECT_EQ(words_of(records), words);
  EXPECT_NE(screen.find("Gelesen als: UTF-8"), std::string::npos) << screen;
  for (const std::string& r : records) EXPECT_EQ(r.size(), 80u);
}

TEST(LinuxText, TheStubShowsAWrappedParagraphWhole) {
  std::string paragraph;
  for (int i = 0; paragraph.size() < 2000; ++i)
    paragraph += (i ? " " : "") + std::string(i % 7 == 3 ? "Größe" : "Wort") + std::to_string(i);
  std::string screen;
  const std::string pager = convert("Titel\n" + paragraph + "\nEnde\n", &screen);
  const std::size_t count = records_of(pager).size();
  ASSERT_GT(count, 25u);  // more than a page
  const std::vector<std::string> rows = shown_rows(pager, count);
  EXPECT_EQ(words_of(rows), words_of(cp437_lines("Titel\n" + paragraph + "\nEnde\n")));
  for (const std::string& row : rows) EXPECT_EQ(row[0], ' ') << "each record starts with the margin: " << row;
  EXPECT_NE(screen.find("Umbrochen: 1 Zeile\n"), std::string::npos) << screen;
}

TEST(LinuxText, UmlautsShowAsThePcShowsThem) {
  const std::vector<std::string> rows = shown_rows(convert("Grüße aus Köln\n„Zitat“ – Ärger…\n"), 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 16), " Gr\x81\xE1" "e aus K\x94ln ");
  EXPECT_EQ(rows[1].substr(0, 20), " \"Zitat\" - \x8Erger... ");
}

}  // namespace
}  // namespace kal::test
