#pragma once
// A fake machine with the window system started, as the program has it
// before the main flow begins, and a screen filled with a pattern so that
// a restore that misses a cell shows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "screen/windows.h"
#include "support/fake_pc.h"

namespace kal {
inline void PrintTo(const Str& s, std::ostream* os) { *os << '"' << s.view() << '"'; }
}  // namespace kal

namespace kal::test {

// A screen row (1-based) as the program's text, trailing blanks dropped.
inline Str row_text(const FakePc& f, int row1) {
  std::string r = f.row(row1);
  r.erase(r.find_last_not_of(' ') + 1);
  return Str(std::string_view(r));
}

// Keeps the screen as it stood at each moment of the virtual clock, so a
// test can look at what was shown while the program waited.
class ScreenRecorder : public Display {
 public:
  explicit ScreenRecorder(VirtualClock& c) : clock_(c) {}
  void changed(const Console& con) override {
    if (shots_.empty() || shots_.back().at != clock_.now_) shots_.push_back({clock_.now_, {}, false});
    shots_.back().cells = con.cells();
    shots_.back().cursor_hidden = con.cursor_hidden();
  }
  // The screen shown just before the clock reached t.
  const Console::Screen& before(std::uint64_t t) const { return shot(t).cells; }
  bool cursor_hidden_before(std::uint64_t t) const { return shot(t).cursor_hidden; }

 private:
  struct Shot {
    std::uint64_t at;
    Console::Screen cells;
    bool cursor_hidden;
  };
  const Shot& shot(std::uint64_t t) const {
    const Shot* last = &shots_.front();
    for (const Shot& s : shots_)
      if (s.at < t) last = &s;
    return *last;
  }
  VirtualClock& clock_;
  std::vector<Shot> shots_;
};

class ScreenTest : public ::testing::Test {
 protected:
  explicit ScreenTest(int start_mode = 3) : fake({"/usr/bin/kalvisto"}, start_mode) {
    window_system_startup();
  }
  Console& con() { return fake.machine.con; }

  // Every cell differs from its neighbours in character and attribute.
  void fill_pattern() {
    for (int i = 0; i < Console::kCols * Console::kRows; ++i)
      con().poke(i, Cell{static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>(i % 251 + 1)});
  }

  Cell at(int col1, int row1) { return con().cell(col1 - 1, row1 - 1); }

  // Everything a caller can see of the console, for before/after checks.
  struct View {
    Console::Screen cells;
    int x1, y1, x2, y2, where_x, where_y;
    bool operator==(const View&) const = default;
  };
  View view() {
    return {con().cells(), con().win_x1(), con().win_y1(), con().win_x2(),
            con().win_y2(), con().where_x(), con().where_y()};
  }

  FakePc fake;
};

}  // namespace kal::test
