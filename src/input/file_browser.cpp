// The file browser: a framed list of the current directory's files to pick
// the source from, with a directory mode ("V") to move through the tree.
#include "input/file_browser.h"

#include <algorithm>
#include <array>
#include <vector>

#include "input/keys.h"
#include "platform/path_parts.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"
#include "screen/palette.h"
#include "screen/windows.h"
#include "util/format.h"

namespace kal {

// The drive shown in the frame; it stays set after the browser returns.
struct BrowserDrive {
  std::uint8_t letter = ' ';
};

namespace {

constexpr int kTableEntries = 240;
constexpr std::size_t kNameField = 15, kTextField = 12;
// One entry as the program keeps it on the heap: name as a string of 15,
// the size as a long, the text as a string of 12.
constexpr std::uint32_t kBrowserEntryBytes = (1 + kNameField) + 4 + (1 + kTextField);
constexpr int kInnerWidth = 39;
constexpr std::uint8_t kFileMask = 0x27;  // every ordinary file, no directories
using key::kEnter, key::kEscape, scan::kCtrlF10, scan::kUp, scan::kDown, scan::kPgUp, scan::kPgDn;

std::uint8_t& drive_letter() { return pc().records.browser_drive.get().letter; }

const std::array<Str, 12> kMonths = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                     "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

struct Entry {
  Str name;
  std::int32_t size = 0;
  Str text;
};

class EntryTable {
 public:
  void allocate() { buf_ = pc().heap.take(kTableEntries * kBrowserEntryBytes); }

  // 1-based, as the list counts.
  Entry get(int i) const {
    const std::uint8_t* p = slot(i);
    Entry e;
    e.name = Str(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]));
    p += 1 + kNameField;
    e.size = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (p[1] << 8) |
                                       (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    p += 4;
    e.text = Str(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]));
    return e;
  }
  void set(int i, const Entry& e) {
    std::uint8_t* p = slot(i);
    put_string(p, e.name, kNameField);
    p += 1 + kNameField;
    auto v = static_cast<std::uint32_t>(e.size);
    for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(v >> (8 * b));
    p += 4;
    put_string(p, e.text, kTextField);
  }
  void release() { buf_ = Heap::Buffer(); }

 private:
  std::uint8_t* slot(int i) { return buf_.data() + static_cast<std::uint32_t>(i - 1) * kBrowserEntryBytes; }
  const std::uint8_t* slot(int i) const {
    return const_cast<EntryTable*>(this)->slot(i);
  }
  static void put_string(std::uint8_t* p, const Str& s, std::size_t field) {
    const std::size_t n = std::min(s.size(), field);
    p[0] = static_cast<std::uint8_t>(n);
    for (std::size_t k = 0; k < n; ++k) p[1 + k] = s[k];
  }
  Heap::Buffer buf_;
};

// "AB.C" becomes "AB      .C": the dot in column 9 lines up the extensions.
Str laid_out_name(const Str& name) {
  const std::size_t dot = name.find('.');
  if (dot != Str::npos && dot > 0) {
    Str out = name;
    if (dot < 8) out.insert(dot, Str::blanks(8 - dot));
    return out;
  }
  return (name + Str::blanks(6)).substr(0, 12);
}

// The day two wide, ". ", the month, a blank and the year: 12 characters.
Str date_text(std::uint32_t packed) {
  const unsigned date = packed >> 16;
  const unsigned day = date & 31;
  const unsigned month = (date >> 5) & 15;
  const unsigned year = 1980 + (date >> 9);
  Str month_name = month >= 1 && month <= 12 ? kMonths[month - 1] : Str::blanks(3);
  return right_align(decimal(day), 2) + ". " + month_name + ' ' + decimal(year);
}

Str without_trailing_blanks(const Str& s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// A Linux folder keeps its names in no order of its own: the list shows
// them in the order of the names as shown, "." and ".." first.
bool shown_before(std::string_view a, std::string_view b) {
  auto rank = [](std::string_view name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  return a < b;
}

void overflow_notice() {
  Console& con = pc().con;
  con.write("Überlauf!");
  con.write('\a');
}

class Browser {
 public:
  Browser(const Str& mask, int x, int y, int rows) : mask_(mask.substr(0, 12)), x_(x), y_(y), rows_(rows) {}

  Str run();

 private:
  void draw_frame();
  void list_files();
  void list_directories();
  void show_page();
  void write_line(int index, int row, bool size_from_zero);
  void write_name(int index, int row);
  Str navigate();
  bool ends_navigation() const;

  Console& con() { return pc().con; }

  Str mask_;
  int x_, y_;  // the frame's top-left corner
  int rows_;   // rows of names the frame shows
  EntryTable table_;
  int count_ = 0;
  int sel_ = 1;
  int row_ = 1;
  EditKey ending_{false, 0};
};

void Browser::draw_frame() {
  Console& c = con();
  const std::uint8_t kept = c.attr();
  set_colours(palette::kBrowserFrame);
  const Str line18 = Str::of(glyph::kHorizontal, 18);
  c.gotoxy(x_, y_);
  c.write(Str::of(glyph::kTopLeft) + line18 + '(' + static_cast<char>(drive_letter()) + ')' + line18 +
          glyph::kTopRight);
  const Str inner = Str::of(glyph::kVertical) + Str::blanks(kInnerWidth) + glyph::kVertical;
  for (int i = 1; i <= rows_; ++i) {
    c.gotoxy(x_, y_ + i);
    c.write(inner);
  }
  c.gotoxy(x_, y_ + rows_ + 1);
  c.write(Str::of(glyph::kBottomLeft) + Str::of(glyph::kHorizontal, 6) + "[V]" + Str::of(glyph::kHorizontal, 2) +
          "Ver.wechseln" + Str::of(glyph::kHorizontal, 6) + "[ESC]" + Str::of(glyph::kHorizontal, 5) +
          glyph::kBottomRight);
  c.set_attr(kept);
}

void Browser::list_files() {
  Dos& dos = pc().dos;
  count_ = 0;
  // The names first, all of them, for their order; then the size and date
  // of those the table holds, so a folder of thousands costs little.
  // Kept as short host strings: a Str holds 255 characters, and thousands
  // of them would cost megabytes.
  struct Listed {
    std::string shown, name;
  };
  SearchRec r;
  std::vector<Listed> found;
  for (int rc = dos.find_first(mask_, kFileMask, r, Dos::SearchDetail::names); rc == 0; rc = dos.find_next(r))
    if (!(r.attr & kAttrDirectory)) found.push_back({laid_out_name(r.name).str(), r.name.str()});
  std::stable_sort(found.begin(), found.end(),
                   [](const Listed& a, const Listed& b) { return shown_before(a.shown, b.shown); });
  const bool more = found.size() > static_cast<std::size_t>(kTableEntries);
  const Str folder(dos_folder_part(mask_.view()));  // "SUB\" of "SUB\*.TXT"
  for (const Listed& l : found) {
    if (count_ == kTableEntries) break;
    SearchRec d;
    if (dos.find_first(folder + Str(l.name), kFileMask, d) != 0) continue;  // gone meanwhile
    table_.set(++count_, {Str(l.shown), d.size, date_text(d.time)});
  }
  if (more) overflow_notice();
  if (count_ == 0) {
    table_.set(1, {Str(), 0, "0 Files"});
    count_ = 1;
  }
}

void Browser::list_directories() {
  Console& c = con();
  Dos& dos = pc().dos;
  c.clear_window();
  count_ = 0;
  SearchRec r;
  std::vector<Entry> found;
  for (int rc = dos.find_first("*.*", kAttrAny, r, Dos::SearchDetail::names); rc == 0; rc = dos.find_next(r))
    if (r.attr & kAttrDirectory) found.push_back({r.name, 0, "Dircetory"});
  std::stable_sort(found.begin(), found.end(),
                   [](const Entry& a, const Entry& b) { return shown_before(a.name.view(), b.name.view()); });
  // The table holds 240; a deeper listing is cut there, as the file list is.
  const bool more = found.size() > static_cast<std::size_t>(kTableEntries);
  for (const Entry& e : found) {
    if (count_ == kTableEntries) break;
    table_.set(++count_, e);
  }
  if (more) {
    // At the screen's top-left corner, where the file list's later notices
    // stand: the list window is cleared before it is shown.
    const std::uint16_t min = c.packed_window_top_left(), max = c.packed_window_bottom_right();
    c.window(1, 1, Console::kCols, Console::kRows);
    overflow_notice();
    c.set_packed_window(min, max);
  }
  if (count_ == 0) {
    table_.set(1, {Str(), 0, "Kein Dir"});
    count_ = 1;
  }
  Entry first = table_.get(1);
  if (first.name == Str(".")) {
    first.name = "\\";  // the root of the drive
    table_.set(1, first);
    if (count_ >= 2) {
      sel_ = 2;
      row_ = 2;
    }
  }
  for (int i = 1; i <= count_; ++i) {
    Entry e = table_.get(i);
    e.name = pad_right(e.name, 12);
    table_.set(i, e);
  }
}

void Browser::write_line(int index, int row, bool size_from_zero) {
  Console& c = con();
  const Entry e = table_.get(index);
  c.gotoxy(2, row);
  Str line = pad_right(e.name, 12).substr(0, 12) + Str::blanks(3) + e.text;
  if (e.size > 0 || (size_from_zero && e.size == 0)) line += ' ' + right_align(format_long(e.size), 9);
  c.write(line);
}

void Browser::show_page() {
  Console& c = con();
  c.window(x_ + 1, y_ + 1, x_ + kInnerWidth, y_ + rows_);
  c.clear_window();
  for (int i = 1; i <= std::min(rows_, count_); ++i) write_line(i, i, false);
}

void Browser::write_name(int index, int row) {
  con().gotoxy(2, row);
  con().write(table_.get(index).name.substr(0, 12));
}

bool Browser::ends_navigation() const {
  if (ending_.extended) return ending_.key == kEscape || ending_.key == kCtrlF10;
  return ending_.key == kEnter || ending_.key == 'V' || ending_.key == 'v';
}

Str Browser::navigate() {
  Console& c = con();
  for (;;) {
    const std::uint8_t kept = c.attr();
    c.set_attr(palette::kSelection);
    write_name(sel_, row_);
    c.set_attr(kept);

    ending_ = read_editing_key();

    key_click([&] { write_name(sel_, row_); });

    if (ending_.extended) {
      switch (ending_.key) {
        case kDown:
          if (sel_ < count_) {
            ++sel_;
            if (++row_ > rows_) {
              row_ = rows_;
              c.gotoxy(1, 1);
              c.delete_row();
              write_line(sel_, row_, true);
            }
          }
          break;
        case kUp:
          if (sel_ > 1) {
            --sel_;
            if (--row_ == 0) {
              row_ = 1;
              c.gotoxy(1, rows_);
              c.delete_row();
              c.gotoxy(1, 1);
              c.insert_row();
              write_line(sel_, row_, true);
            }
          }
          break;
        case kPgUp:
          sel_ = sel_ - row_ + 1;
          row_ = 1;
          break;
        case kPgDn:
          sel_ = sel_ + rows_ - row_;
          row_ = rows_;
          if (sel_ > count_) {
            row_ = rows_ - (sel_ - count_);
            sel_ = count_;
          }
          break;
        default:
          break;
      }
    }
    if (ends_navigation()) break;
  }
  return table_.get(sel_).name;
}

Str Browser::run() {
  Console& c = con();
  Dos& dos = pc().dos;
  Heap::Buffer snapshot = pc().heap.take(kSnapshotBytes);
  save_snapshot(snapshot.data());
  // The whole path, however deep, so that the way back is exact.
  const Str entry_dir = dos.current_dir(0);
  Str result;

  set_colours(palette::kBrowserWindow);
  draw_frame();
  set_colours(palette::kBrowserEntries);

  table_.allocate();
  drive_letter() = entry_dir.empty() ? 'C' : entry_dir[0];
  set_colours(palette::kBrowserDrive);
  c.gotoxy(x_ + 20, y_);
  c.write(static_cast<char>(drive_letter()));
  dos.select_disk(upcase(drive_letter()) - 'A');
  set_colours(palette::kBrowserEntries);

  Str chosen;
  do {
    list_files();
    row_ = 1;
    show_page();
    sel_ = 1;
    row_ = 1;
    chosen = navigate();
    if (ending_.extended && ending_.key == kCtrlF10) dos.forget_folders();  // the user says the disk has changed
    if (!ending_.extended && (ending_.key == 'V' || ending_.key == 'v')) {
      do {
        sel_ = 1;
        row_ = 1;
        list_directories();
        show_page();
        folder_list_tone();
        chosen = navigate();
        // A directory that cannot be entered leaves the old one current.
        if (ending_.key != kEscape) dos.chdir(without_trailing_blanks(chosen));
      } while (ending_.key != kEscape);
      ending_ = {false, 0};
    }
    c.window(1, 1, Console::kCols, Console::kRows);
  } while (ending_.key != kEnter && ending_.key != kEscape);

  const Str here = dos.current_dir(0);
  dos.chdir(entry_dir);
  if (ending_.key != kEscape) {
    Str path = here;
    if (here.size() > 3) path += '\\';
    result = remove_blanks(path + chosen);
  }

  table_.release();
  restore_snapshot(snapshot.data());
  return result;
}

}  // namespace

Str file_browser(const Str& mask, std::uint8_t x, std::uint8_t y, std::uint8_t rows) {
  Browser b(mask, x, y, rows);
  return b.run();
}

}  // namespace kal
