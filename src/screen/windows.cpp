#include "screen/windows.h"

#include <array>
#include <vector>

#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"
#include "screen/palette.h"
#include "screen/text_placement.h"
#include "util/format.h"

namespace kal {

namespace {

constexpr int kSaveCells = 4500;
constexpr int kMaxWindows = 9;
// The free heap the program needs to start, its window buffers already
// taken: with less, the start-up memory report ends the run.
constexpr std::int32_t kHeapNeededToStart = 21234;

// The stack's size on the PC heap: the fields of an entry, packed.
constexpr std::uint32_t kStackEntryBytes = 13;
constexpr std::uint32_t kStackBytes = kStackEntryBytes * (kMaxWindows + 1);

}  // namespace

// The window system of one machine. Its heap blocks are taken with the raw
// model call and never given back: they live as long as the program, and a
// test's next machine brings a heap of its own.
struct WindowSystem {
  struct Entry {
    std::uint8_t left = 0, top = 0, right = 0, bottom = 0;  // covered area, 1-based
    std::uint8_t cursor_col = 1, cursor_row = 1;  // saved when the next one opens
    std::uint16_t buffer_start = 0;
    std::uint8_t shadow = 0;
    std::uint16_t prev_min = 0, prev_max = 0;  // the window in force before it
  };
  bool started = false;        // the start-up has run on this machine
  std::vector<Cell> save;      // the save buffer's cells
  std::array<Entry, kMaxWindows + 1> stack{};
  int count = 0;
  std::uint16_t fill = 0;
  bool mono = false;
  int window_error = 0;  // the code of a window error that ended the program
};

namespace {

using Entry = WindowSystem::Entry;

std::uint32_t take_block(std::uint32_t bytes) {
  auto off = pc().heap.allocate(bytes);
  if (!off) run_error(203, pc().heap.top());  // as every failed allocation
  return *off;
}

// The window system of this machine; one that never ran the start-up gets
// it now.
WindowSystem& window_system() {
  WindowSystem& s = pc().records.windows.get();
  if (!s.started) window_system_startup();
  return s;
}

void video_mode_test(WindowSystem& s) { s.mono = pc().con.video_mode() == 7; }

int cell_index(int col1, int row1) { return (row1 - 1) * Console::kCols + (col1 - 1); }

std::uint8_t shadow_attr(std::uint8_t a, bool mono) {
  if (mono) return (a & 0x77) == attr::kBlackOnGrey ? 0x00 : attr::kBlackOnGrey;
  return (a & attr::kBackgroundBits) != 0 ? static_cast<std::uint8_t>(a & 0x07) : attr::kBlackOnGrey;
}

void recolour(int col1, int row1, bool mono) {
  Console& con = pc().con;
  Cell c = con.cells()[cell_index(col1, row1)];
  c.attr = shadow_attr(c.attr, mono);
  con.poke(cell_index(col1, row1), c);
}

}  // namespace

void window_system_startup() {
  WindowSystem& s = pc().records.windows.get();
  s = WindowSystem{};
  s.started = true;
  take_block(kSaveCells * 2);
  take_block(kStackBytes);
  s.save.assign(kSaveCells, Cell{});
  // Console output already goes straight into the cell buffer here.
  window_stack_reset();
}

void window_stack_reset() {
  WindowSystem& s = window_system();
  Console& con = pc().con;
  s.count = 0;
  Entry base;
  base.left = 0;
  base.top = 0;
  base.right = 81;  // so that the inner-area rule yields (1,1)-(80,25)
  base.bottom = 26;
  base.shadow = 0;
  base.cursor_col = static_cast<std::uint8_t>(con.where_x());
  base.cursor_row = static_cast<std::uint8_t>(con.where_y());
  base.prev_min = con.packed_window_top_left();
  base.prev_max = con.packed_window_bottom_right();
  s.stack[0] = base;
  video_mode_test(s);
}

void memory_test() {
  window_system();
  if (pc().heap.mem_avail() < kHeapNeededToStart) startup_memory_report("BlockMenue");
  // Ctrl-Break, direct output and no retrace wait are how this console
  // always works.
  window_stack_reset();
}

void startup_memory_report(const Str& module) {
  Console& con = pc().con;
  con.set_colour_text_mode();
  con.set_attr(palette::kReport);
  con.writeln();
  con.writeln();
  con.writeln("Run Time Error, Modul: " + module + " not enough memory to start program!");
  con.writeln("I can only access " + decimal(pc().heap.mem_avail()) + " bytes from total " +
              decimal(pc().heap.max_avail()) + " bytes. ");
  con.writeln("Returned to DOS!");
  halt(3);
}

void open_window(const Str& title, int x1, int y1, int x2, int y2) {
  WindowSystem& s = window_system();
  Console& con = pc().con;
  if (static_cast<int>(title.size()) > x2 - x1) window_error(4);
  if (x2 - x1 < 4 || y2 - y1 < 2 || x1 < 1 || y1 < 1 || x2 > 80 || y2 > 25) window_error(3);
  int cur_x = con.where_x(), cur_y = con.where_y();
  std::uint16_t wmin = con.packed_window_top_left(), wmax = con.packed_window_bottom_right();
  if (s.count == kMaxWindows) window_error(1);
  ++s.count;

  bool shadow = x2 <= 78 && y2 <= 24;
  int right = shadow ? x2 + 2 : x2;
  int bottom = shadow ? y2 + 1 : y2;
  int width = right - x1 + 1;
  int cells = width * (bottom - y1 + 1);
  if (cells > kSaveCells - s.fill) window_error(2);

  Entry& e = s.stack[s.count];
  e.left = static_cast<std::uint8_t>(x1);
  e.top = static_cast<std::uint8_t>(y1);
  e.right = static_cast<std::uint8_t>(right);
  e.bottom = static_cast<std::uint8_t>(bottom);
  e.shadow = shadow ? 1 : 0;
  e.buffer_start = s.fill;
  e.prev_min = wmin;
  e.prev_max = wmax;
  s.stack[s.count - 1].cursor_col = static_cast<std::uint8_t>(cur_x);
  s.stack[s.count - 1].cursor_row = static_cast<std::uint8_t>(cur_y);

  const Console::Screen& screen = con.cells();
  for (int y = y1; y <= bottom; ++y) {
    for (int x = x1; x <= right; ++x) s.save[s.fill + (x - x1)] = screen[cell_index(x, y)];
    s.fill = static_cast<std::uint16_t>(s.fill + width);
  }

  if (shadow) {
    for (int y = y1 + 1; y <= y2; ++y) {
      recolour(x2 + 1, y, s.mono);
      recolour(x2 + 2, y, s.mono);
    }
    for (int x = x1 + 2; x <= x2 + 2; ++x) recolour(x, y2 + 1, s.mono);
  }

  const char v = glyph::kDoubleVertical;
  const std::uint8_t frame = palette::kWindowFrame;
  Str across = Str::of(glyph::kDoubleHorizontal, static_cast<std::size_t>(x2 - x1 - 1));
  direct_write(x1 - 1, y1 - 1, frame, Str::of(glyph::kDoubleTopLeft) + across + glyph::kDoubleTopRight);
  direct_write(x1 - 1, y2 - 1, frame, Str::of(glyph::kDoubleBottomLeft) + across + glyph::kDoubleBottomRight);
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    direct_write(x1 - 1, y - 1, frame, Str::of(v));
    direct_write(x2 - 1, y - 1, frame, Str::of(v));
  }

  Str padded = Str::of(' ') + title + ' ';
  int p = static_cast<int>(padded.size());
  int col1 = x1 + 2 + (x2 - x1 - 2) / 2 - p / 2;  // 1-based
  direct_write(col1 - 1, y1 - 1, palette::kWindowTitle, padded);

  con.window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  con.clear_window();
  opening_sweep();
}

void close_window() {
  WindowSystem& s = window_system();
  if (s.count == 0) return;
  Console& con = pc().con;
  const Entry closed = s.stack[s.count];
  int width = closed.right - closed.left + 1;
  std::uint16_t from = closed.buffer_start;
  for (int y = closed.top; y <= closed.bottom; ++y) {
    for (int x = closed.left; x <= closed.right; ++x)
      con.poke(cell_index(x, y), s.save[from + (x - closed.left)]);
    from = static_cast<std::uint16_t>(from + width);
  }
  s.fill = closed.buffer_start;
  --s.count;

  const Entry& top = s.stack[s.count];
  if (top.shadow)
    con.window(top.left + 1, top.top + 1, top.right - 3, top.bottom - 2);
  else
    con.window(top.left + 1, top.top + 1, top.right - 1, top.bottom - 1);
  con.set_packed_window(closed.prev_min, closed.prev_max);
  con.gotoxy(top.cursor_col, top.cursor_row);
  closing_click();
}

void window_error(int code) {
  WindowSystem& s = pc().records.windows.get();
  s.window_error = code;
  Console& con = pc().con;
  con.set_attr(palette::kReport);
  con.window(1, 1, 80, 25);
  con.clear_window();
  con.writeln("Programm interner Fehler!");
  Str message;
  switch (code) {
    case 1: message = "Zuviele Fenster geöffnet"; break;
    case 2: message = "Fenster-Bufferüberlauf"; break;
    case 3: message = "Falsche Koordinaten des Fensters"; break;
    case 4: message = "Überschrift des Fensters zu lang"; break;
    default: break;
  }
  con.writeln("Fenster-Fehler ==> " + message);
  con.writeln("Programm angehalten ...");
  halt(code);
}

int last_window_error() {
  return pc().records.windows.get().window_error;
}

void save_snapshot(std::uint8_t* buffer) {
  window_system();
  window_stack_reset();
  Console& con = pc().con;
  buffer[0] = con.attr();
  buffer[1] = static_cast<std::uint8_t>(con.where_x());
  buffer[2] = static_cast<std::uint8_t>(con.where_y());
  buffer[3] = static_cast<std::uint8_t>(con.win_x1() - 1);
  buffer[4] = static_cast<std::uint8_t>(con.win_y1() - 1);
  buffer[5] = static_cast<std::uint8_t>(con.win_x2() - 1);
  buffer[6] = static_cast<std::uint8_t>(con.win_y2() - 1);
  std::uint8_t* out = buffer + 7;
  for (const Cell& c : con.cells()) {
    *out++ = c.ch;
    *out++ = c.attr;
  }
}

void restore_snapshot(const std::uint8_t* buffer) {
  window_system();
  window_stack_reset();
  Console& con = pc().con;
  con.set_attr(buffer[0]);
  con.set_packed_window(static_cast<std::uint16_t>(buffer[3] | (buffer[4] << 8)),
               static_cast<std::uint16_t>(buffer[5] | (buffer[6] << 8)));
  con.gotoxy(buffer[1], buffer[2]);
  Console::Screen screen;
  const std::uint8_t* in = buffer + 7;
  for (Cell& c : screen) {
    c.ch = *in++;
    c.attr = *in++;
  }
  con.load(screen);
}

bool monochrome() { return window_system().mono; }
int window_count() { return window_system().count; }
int save_buffer_fill() { return window_system().fill; }

}  // namespace kal
