// A Linux text (LF line ends, UTF-8) made into a pager file by the built
// program and shown by the pager in the emulated PC: every line on its own
// row, umlauts as the PC shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "e2e/run_binary.h"
#include "platform/utf8_text.h"
#include "support/dos_emulator.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;
constexpr int kRows = 24;

// The pager file of text, made in plain mode with the offered margin of 1.
std::vector<std::uint8_t> convert(const std::string& text) {
  TempDir work{false};
  work.write("text.txt", text);
  RunResult r = run_binary(kOut / "kalvisto", {"text.txt", "text.com"}, {"\r"}, work.path, kOut.string() + ":/usr/bin:/bin");
  EXPECT_EQ(r.code, 0) << r.screen;
  std::string pager = work.read("TEXT.COM");
  return {pager.begin(), pager.end()};
}

// Pages through the whole text and returns each row as shown.
std::vector<std::string> shown_rows(const std::vector<std::uint8_t>& pager, std::size_t lines) {
  DosEmulator pc;
  std::vector<std::string> rows;
  if (!pc.load(pager)) {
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

// The row a line makes: the margin, then the line as CP437, to 80 columns.
std::string row_of(const std::string& utf8_line) {
  Str cp437;
  Utf8ToCp437 decoder;
  decoder.decode(utf8_line, cp437);
  std::string row = " " + cp437.str();
  row.resize(80, ' ');
  return row;
}

TEST(LinuxText, TheProjectsReadmeShowsEveryLineOnItsOwnRow) {
  std::string readme = TempDir::read_file(fs::path(KALVISTO_SOURCE_DIR) / "README.md");
  ASSERT_FALSE(readme.empty());
  std::vector<std::string> lines;
  std::istringstream in(readme);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 30u);
  std::vector<std::string> rows = shown_rows(convert(readme), lines.size());
  ASSERT_EQ(rows.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find('\t') == std::string::npos) {
      EXPECT_EQ(rows[i], row_of(lines[i])) << "line " << i + 1;
    }
}

TEST(LinuxText, UmlautsShowAsThePcShowsThem) {
  std::vector<std::string> rows = shown_rows(convert("Grüße aus Köln\n„Zitat“ – Ärger…\n"), 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 16), " Gr\x81\xE1" "e aus K\x94ln ");
  EXPECT_EQ(rows[1].substr(0, 20), " \"Zitat\" - \x8Erger... ");
}

}  // namespace
}  // namespace kal::test
