// Pager files through both companion programs, run in the DOS emulator:
// the compressed pager shows exactly the screens of the uncompressed one,
// key for key, and is much smaller.
#include <gtest/gtest.h>

#include "compression/tool_run.h"
#include "stub/pager_file.h"
#include "support/dos_emulator.h"

namespace kal::test {
namespace {

// kalvisto.doc as the writer lays it out: one record per line, control
// characters as blanks.
std::vector<std::string> doc_lines() {
  Bytes doc = read_bytes(out_dir() + "/kalvisto.doc");
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    std::uint8_t c = doc[i];
    if (c == 26) break;
    if (c == '\r') {
      lines.push_back(cur);
      cur.clear();
      if (i + 1 < doc.size() && doc[i + 1] == '\n') ++i;
      continue;
    }
    cur += static_cast<char>(c >= 1 && c < 32 ? ' ' : c);
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

struct Compressed {
  Bytes com, exe, packed;
};

// The pager file as the compression step leaves it: COM, its EXE form
// from comtoexe, and that packed by lzexe.
Compressed compress_pager(const Bytes& com) {
  TempDir dir{false};
  Compressed c{com, {}, {}};
  write_bytes(dir / "PAGER.COM", com);
  ToolResult r = run_tool(tool("comtoexe.exe"), {"PAGER.COM"}, dir.path);
  EXPECT_EQ(r.code, 0) << r.output;
  c.exe = read_bytes(dir / "PAGER.EXE");
  r = run_tool(tool("lzexe.exe"), {"PAGER"}, dir.path);
  EXPECT_EQ(r.code, 0) << r.output;
  c.packed = read_bytes(dir / "PAGER.EXE");
  EXPECT_EQ(read_bytes(dir / "PAGER.OLD"), c.exe);
  return c;
}

// Screen contents (characters, attributes) and cursor after each key.
std::vector<std::string> screens(const Bytes& program, const std::vector<KeyStroke>& keys, int* exit_code,
                                 std::uint64_t* first_instructions = nullptr, DosOptions opt = {}) {
  opt.junk = 0xE5;
  DosEmulator pc(opt);
  std::vector<std::string> out;
  if (!pc.load(program)) {
    ADD_FAILURE() << pc.load_error();
    return out;
  }
  auto snap = [&] {
    std::string s;
    for (int r = 0; r < 25; ++r) {
      s += pc.row_text(r);
      for (int col = 0; col < 80; ++col) s += static_cast<char>(pc.attr_at(r, col));
    }
    s += std::to_string(pc.cursor_row()) + "," + std::to_string(pc.cursor_col());
    out.push_back(s);
  };
  Stop st = pc.run();
  if (first_instructions) *first_instructions = pc.instructions();
  EXPECT_EQ(st, Stop::waiting_for_key) << pc.fault();
  snap();
  for (KeyStroke k : keys) {
    pc.press(k);
    st = pc.run();
    snap();
    if (st != Stop::waiting_for_key) break;
  }
  EXPECT_EQ(st, Stop::ended) << pc.fault();
  *exit_code = pc.exit_code();
  return out;
}

const std::vector<KeyStroke> kTour = {key::down, key::down, key::page_down, key::page_down, key::end,
                                      key::up,   key::page_up, key::home,    key::page_down, key::escape};

void expect_same_screens(const Bytes& a, const Bytes& b, const DosOptions& opt = {}) {
  int code_a = -1, code_b = -1;
  auto sa = screens(a, kTour, &code_a, nullptr, opt);
  auto sb = screens(b, kTour, &code_b, nullptr, opt);
  ASSERT_EQ(sa.size(), kTour.size() + 1);
  ASSERT_EQ(sb.size(), sa.size());
  for (std::size_t i = 0; i < sa.size(); ++i) EXPECT_TRUE(sa[i] == sb[i]) << "screen " << i << " differs";
  EXPECT_EQ(code_a, 0);
  EXPECT_EQ(code_b, 0);
}

TEST(CompressedPager, ManualShowsTheSameScreensAndIsThreeTimesSmaller) {
  PagerText t;
  t.lines = doc_lines();
  ASSERT_GT(t.lines.size(), 50u);
  Compressed c = compress_pager(pager_file(t));
  EXPECT_GE(static_cast<double>(c.com.size()) / static_cast<double>(c.packed.size()), 3.0)
      << c.com.size() << " bytes packed to " << c.packed.size();
  expect_same_screens(c.com, c.exe);
  expect_same_screens(c.com, c.packed);
}

TEST(CompressedPager, TextBeyondOneSegmentShowsToItsLastLine) {
  PagerText t;
  t.lines = numbered_lines(1500);  // 120,000 bytes of records
  Compressed c = compress_pager(pager_file(t));
  ASSERT_GT(c.com.size(), 0x10000u);
  expect_same_screens(c.exe, c.packed);
  int code = -1;
  auto s = screens(c.packed, {key::end, key::escape}, &code);
  ASSERT_GE(s.size(), 2u);
  EXPECT_NE(s[1].find(numbered(1499).substr(0, 40)), std::string::npos) << "the last record is not shown";
}

TEST(CompressedPager, EveryLengthShowsItsLastLineAtEnd) {
  // Every number of lines across the sizes where the end of the COM file,
  // the stack's room at the top of its segment and the end of the 64 KB
  // segment meet, and a few far from there: End shows the last line, and
  // the status line counts them all.
  const std::size_t stub = pager_stub().size();
  std::vector<int> counts{1, 24, 25, 1000, 7000};
  for (std::size_t n = (0xFC00 - stub) / 80; n <= (0x10100 - stub) / 80 + 1; ++n) counts.push_back(static_cast<int>(n));
  for (int n : counts) {
    PagerText t;
    t.lines = numbered_lines(n);
    Compressed c = compress_pager(pager_file(t));
    int code = -1;
    auto s = screens(c.packed, {key::end, key::escape}, &code);
    ASSERT_GE(s.size(), 2u) << n;
    const std::string& end = s[1];
    const std::string last_row = end.substr(static_cast<std::size_t>(std::min(n, 24) - 1) * 160, 80);
    EXPECT_EQ(last_row, record(numbered(n - 1))) << n << " lines";
    const std::string status = end.substr(24 * 160, 80);
    EXPECT_NE(status.find("/" + std::to_string(n) + " "), std::string::npos) << n << " lines: " << status;
  }
}

// Lines of words of varying length, numbered, that pack about six to one
// like a real letter rather than a hundred to one like repeated lines.
std::vector<std::string> prose_lines(int n) {
  const char* words[] = {"Die ", "Datei ", "wird ", "nun ", "gepackt, ", "und ", "der ", "Text ", "bleibt ",
                         "lesbar. ", "Kalvisto ", "zeigt ", "jede ", "Zeile ", "an. ", "Haus ", "17 ", "x"};
  std::mt19937 g(3);
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) {
    std::string line = std::to_string(i) + " ";
    int target = static_cast<int>(g() % 79);
    while (static_cast<int>(line.size()) < target) line += words[g() % std::size(words)];
    v.push_back(line);
  }
  return v;
}

TEST(CompressedPager, LargeTextRunsInTheLeastMemoryItsExeFormRunsIn) {
  // 300 KB of records: the packed data must wait inside the space the
  // image grows into, or the packed program needs its own size in memory
  // more than the EXE form, and a machine that runs the one refuses the
  // other.
  PagerText t;
  t.lines = prose_lines(3750);
  Compressed c = compress_pager(pager_file(t));
  ASSERT_GT(c.com.size(), 300000u);
  auto word = [&](const Bytes& b, int at) { return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8); };
  std::uint32_t file = word(c.exe, 4) * 512 - (word(c.exe, 2) ? 512 - word(c.exe, 2) : 0);
  std::uint32_t least = (file - word(c.exe, 8) * 16 + 15) / 16 + word(c.exe, 10);
  for (std::uint16_t psp : {0x0100, 0x2000}) {
    DosOptions opt;
    opt.psp = psp;
    opt.memory_top = static_cast<std::uint16_t>(psp + 0x10 + least);
    expect_same_screens(c.exe, c.packed, opt);
    int code = -1;
    auto s = screens(c.packed, {key::end, key::escape}, &code, nullptr, opt);
    ASSERT_GE(s.size(), 2u) << psp;
    EXPECT_NE(s[1].find(record(t.lines.back())), std::string::npos) << psp << ": the last record is not shown";
  }
}

}  // namespace
}  // namespace kal::test
