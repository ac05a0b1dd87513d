#pragma once
// Running a pager file in the emulated PC and reading its screen back: the
// page of records, the status line, the characters marked by a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "stub/pager_file.h"
#include "support/dos_emulator.h"

namespace kal::test {

inline std::string blanks(std::size_t n = 80) { return std::string(n, ' '); }

// Starts the pager file and runs it up to its first key.
struct Pager {
  explicit Pager(const Bytes& file, DosOptions options = {}) : pc(options) {
    loaded = pc.load(file);
    if (loaded) first_stop = pc.run();
  }
  // Loads, lets the test change the machine (remove the file, make reads
  // fail ...), then runs up to the first key.
  template <typename Prepare>
  Pager(const Bytes& file, DosOptions options, Prepare prepare) : pc(options) {
    loaded = pc.load(file);
    prepare(pc);
    if (loaded) first_stop = pc.run();
  }
  Stop keys(std::initializer_list<KeyStroke> ks) { return keys(std::vector<KeyStroke>(ks)); }
  Stop keys(const std::vector<KeyStroke>& ks) {
    Stop s = Stop::waiting_for_key;
    for (KeyStroke k : ks) {
      pc.press(k);
      s = pc.run();
      if (s != Stop::waiting_for_key) break;
    }
    return s;
  }
  // Types ordinary keys one at a time, each answered before the next.
  Stop type(const std::string& text) {
    std::vector<KeyStroke> ks;
    for (unsigned char c : text) ks.push_back({c, 0});
    return keys(ks);
  }
  int text_rows() const { return pc.rows() - 1; }
  std::string status() const { return pc.row_text(text_rows()); }
  // The total from the status line, " first/total ...".
  long total() const {
    std::string s = status();
    return std::stol(s.substr(s.find('/') + 1));
  }
  DosEmulator pc;
  bool loaded = false;
  Stop first_stop = Stop::fault;
};

namespace pager_key {
inline constexpr KeyStroke f3{0, 0x3D};
inline constexpr KeyStroke shift_f3{0, 0x56};
inline constexpr KeyStroke backspace{8, 0x0E};
}  // namespace pager_key

// The text rows show the records from `top` on, in the text attribute, and
// blank rows after the last record.
inline testing::AssertionResult shows_page(const DosEmulator& pc, const std::vector<std::string>& lines, long top,
                                           std::uint8_t attr = 15) {
  const int rows = pc.rows() - 1;
  for (int r = 0; r < rows; ++r) {
    std::size_t i = static_cast<std::size_t>(top + r);
    std::string want = i < lines.size() ? record(lines[i]) : blanks();
    std::string got = pc.row_text(r);
    if (got != want)
      return testing::AssertionFailure() << "row " << r << " is \"" << got << "\", expected \"" << want << "\"";
    for (int c = 0; c < 80; ++c)
      if (pc.attr_at(r, c) != attr)
        return testing::AssertionFailure() << "row " << r << " column " << c << " has attribute "
                                           << int{pc.attr_at(r, c)} << ", expected " << int{attr};
  }
  return testing::AssertionSuccess();
}

// The left part of the status line: first line in view and total (with a
// "+" when the text goes on past the records in memory), the share of the
// text down to the bottom of the page, and the hint.
inline std::string status_head(long first, long total, int percent, const std::string& hint = "F1 Hilfe",
                               bool more = false) {
  return " " + std::to_string(first) + "/" + std::to_string(total) + (more ? "+" : "") + "  " +
         std::to_string(percent) + "%  " + hint;
}

// The share the status line shows for a page from `top` on, `rows` high.
inline int share(long top, long total, int rows = 24) {
  if (total == 0) return 100;
  return static_cast<int>(std::min<long>(100, (top + rows) * 100 / total));
}

inline testing::AssertionResult shows_status(const DosEmulator& pc, long first, long total, int percent,
                                             const std::string& hint = "F1 Hilfe", bool more = false) {
  std::string want = status_head(first, total, percent, hint, more) + " ";
  std::string got = pc.row_text(pc.rows() - 1);
  if (got.compare(0, want.size(), want) != 0)
    return testing::AssertionFailure() << "status line is \"" << got << "\", expected it to begin \"" << want << "\"";
  return testing::AssertionSuccess();
}

// Columns of a row in the given attribute.
inline std::string columns_in(const DosEmulator& pc, int row, std::uint8_t attr) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += pc.attr_at(row, c) == attr ? 'x' : '.';
  return s;
}

// What columns_in gives for a row with columns [from, from + n) marked.
inline std::string marked(int from, int n) {
  std::string s(80, '.');
  for (int c = from; c < from + n; ++c) s[static_cast<std::size_t>(c)] = 'x';
  return s;
}

}  // namespace kal::test
