#pragma once
// A fake machine as the program has it when the dialogue runs: window
// system started, mouse detected and set up. A display records what the
// screen showed each time the program sat waiting for a key.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "input/keys.h"
#include "screen/windows.h"
#include "support/fake_pc.h"

namespace kal {
inline void PrintTo(const Str& s, std::ostream* os) { *os << '"' << s.view() << '"'; }
}  // namespace kal

namespace kal::test {

struct Shown {
  Console::Screen cells;
  int col0, row0;  // hardware cursor
  bool cursor_hidden;
  std::uint8_t cursor_start, cursor_end;
  Cell at(int col1, int row1) const { return cells[(row1 - 1) * Console::kCols + col1 - 1]; }
};

class WaitRecorder : public Display {
 public:
  void flush(const Console& c) override {
    shown.push_back({c.cells(), c.cursor_col(), c.cursor_row(), c.cursor_hidden(), c.cursor_start(),
                     c.cursor_end()});
  }
  std::vector<Shown> shown;
};

class InputTest : public ::testing::Test {
 protected:
  explicit InputTest(bool with_mouse = false, int start_mode = 3)
      : fake({"/usr/bin/kalvisto"}, start_mode) {
    con().attach(&waits, &fake.speaker, fake.dos.io_cell());
    window_system_startup();
    fake.mouse.present = with_mouse;
    detect_mouse();
    setup_mouse();
    set_last_key(0);
  }

  Console& con() { return fake.machine.con; }
  Cell at(int col1, int row1) { return con().cell(col1 - 1, row1 - 1); }
  // A screen row (1-based), trailing blanks dropped.
  std::string row(int y) {
    std::string r = fake.row(y);
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
  }
  // The characters of columns from..to of a row, blanks kept.
  std::string cols(int y, int from, int to) { return fake.row(y).substr(from - 1, to - from + 1); }

  FakePc fake;
  WaitRecorder waits;
};

// Program texts in the tests are written readable and compared as CP437.
inline std::string cp437(const Str& s) { return s.str(); }

}  // namespace kal::test
