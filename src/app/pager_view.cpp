#include "app/pager_view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/pc.h"

namespace kal {

namespace {

// The texts and limits of the stub (stub/pager.asm), byte for byte.
constexpr int kCols = 80;
constexpr int kMaxTerm = 50;    // characters of a search term
constexpr int kLineDigits = 8;  // of a line number
constexpr int kHelpCol = 21;    // help page: where a key's meaning begins
const Str kHint = "F1 Hilfe";
const Str kNotFound = "Nicht gefunden";
const Str kFindPrompt = "Suche:";
const Str kLinePrompt = "Zeile:";
struct HelpLine {
  Str keys, meaning;
};
const std::array<HelpLine, 15> kHelp = {{
    {"Pfeil auf/ab", "Zeile zurück/vor"},
    {"Bild auf/ab", "Seite zurück/vor"},
    {"Enter, Leertaste", "Zeile vor, Seite vor"},
    {"Pos1, Ende", "Textanfang, Textende"},
    {"/, S", "suchen"},
    {"F3, N", "weitersuchen"},
    {"Umschalt+F3", "rückwärts weitersuchen"},
    {"G, Z", "zu einer Zeile springen"},
    {"F1, H", "diese Hilfe"},
    {"ESC, Q", "Anzeige beenden"},
    {"", ""},
    {"In \"Suche:\" und \"Zeile:\" führt Enter aus, ESC bricht ab,", ""},
    {"die Rücktaste löscht das letzte Zeichen.", ""},
    {"", ""},
    {"Jede Taste führt zum Text zurück.", ""},
}};
// The letters with an umlaut, each beside its other case.
constexpr std::array<std::uint8_t, 6> kUmlautPairs = {0x84, 0x8E, 0x94, 0x99, 0x81, 0x9A};

// The stub's key codes: a character, letters in upper case; an extended
// key's scan code with the top bit set.
constexpr std::uint8_t ext(std::uint8_t scan_code) { return static_cast<std::uint8_t>(scan_code | 0x80); }

constexpr std::int64_t kBeyond = std::int64_t{1} << 62;  // past every text: blank rows
constexpr std::int64_t kNoPlace = -1;                    // no found place

// While a mouse button is held the mouse has input all the time: the wait
// looks again this often rather than without end.
constexpr int kHeldButtonPollMs = 50;
// The driver counts a text row as 8 mickeys; a wheel notch gives one row.
constexpr int kMickeysPerLine = 8;

struct Event {
  enum class Kind { key, extended, wheel, resized } kind;
  std::uint8_t code = 0;  // key: its character; extended: its scan code
  int lines = 0;          // wheel: lines down, negative up
};

class PagerView {
 public:
  explicit PagerView(const PagerFile& f) : file_(f), con_(pc().con), count_(static_cast<std::int64_t>(f.count)) {
    tattr_ = f.text_attr;
    sattr_ = f.status_attr;
    // A monochrome screen shows only its own few attributes readably:
    // normal or bright text, an inverse status line.
    if (con_.video_mode() == 7) {
      tattr_ = static_cast<std::uint8_t>((tattr_ & 0x08) | 0x07);
      sattr_ = 0x70;
    }
  }

  void run() {
    relayout();
    redraw();
    for (;;) {
      Event e = next_event();
      if (e.kind == Event::Kind::resized) {
        relayout();
        redraw();
        continue;
      }
      if (e.kind == Event::Kind::wheel) {
        show(top_ + e.lines);
        continue;
      }
      std::uint8_t code = e.kind == Event::Kind::extended ? ext(e.code)
                          : e.code >= 0x40                  ? static_cast<std::uint8_t>(e.code & 0xDF)
                                                            : e.code;
      switch (code) {
        case ext(scan::kUp):
          show(top_ - 1);
          break;
        case ext(scan::kDown):
        case key::kEnter:
          show(top_ + 1);
          break;
        case ext(scan::kPgUp):
          show(top_ - nrows_);
          break;
        case ext(scan::kPgDn):
        case ' ':
          show(top_ + nrows_);
          break;
        case ext(scan::kHome):
          show(0);
          break;
        case ext(scan::kEnd):
          show(kBeyond);
          break;
        case key::kEscape:
        case 'Q':
          quit();
          return;
        case '/':
        case 'S':
          find();
          break;
        case ext(scan::kF3):
        case 'N':
          find_next();
          break;
        case ext(scan::kShiftF3):
          find_previous();
          break;
        case 'G':
        case 'Z':
          go_to_line();
          break;
        case ext(scan::kF1):
        case 'H':
          help();
          break;
        default:
          break;
      }
    }
  }

 private:
  // --- the screen ---
  int wanted_rows() const { return std::clamp(pc().display.rows(), Console::kRows, Console::kMaxRows); }

  void relayout() {
    const int rows = wanted_rows();
    con_.set_rows(rows);
    nrows_ = rows - 1;
    maxtop_ = std::max<std::int64_t>(0, count_ - nrows_);
    top_ = std::min(top_, maxtop_);
    con_.bios_set_cursor(rows, 0);  // below the last row, out of sight
  }

  void put(int row, int col, std::uint8_t ch, std::uint8_t attr) { con_.poke(row * kCols + col, Cell{ch, attr}); }
  void put_attr(int row, int col, std::uint8_t attr) {
    Cell c = con_.cell(col, row);
    c.attr = attr;
    con_.poke(row * kCols + col, c);
  }
  // Text on the status line in the status attribute from column col on,
  // up to the end of the row; the column after it.
  int put_status(int col, const Str& s) {
    for (std::size_t i = 0; i < s.size() && col < kCols; ++i) put(nrows_, col++, s[i], sattr_);
    return col;
  }
  int put_number(int col, std::uint64_t v) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    Str s;
    while (n) s += digits[--n];
    return put_status(col, s);
  }
  int blank_status() {
    for (int c = 0; c < kCols; ++c) put(nrows_, c, ' ', sattr_);
    return 1;
  }

  const std::uint8_t* record(std::int64_t i) const { return file_.record(static_cast<std::size_t>(i)); }

  // The text rows from record `from` on; rows past the last record are
  // blank. The found characters are marked in the status attribute.
  void draw_page(std::int64_t from) {
    for (int r = 0; r < nrows_; ++r) {
      const std::int64_t rec = from + r;
      if (rec < 0 || rec >= count_) {
        for (int c = 0; c < kCols; ++c) put(r, c, ' ', tattr_);
        continue;
      }
      const std::uint8_t* p = record(rec);
      for (int c = 0; c < kCols; ++c) put(r, c, p[c], tattr_);
      if (rec == mrec_ && plen_ > 0)
        for (int c = mcol_; c < mcol_ + plen_; ++c) put_attr(r, c, sattr_);
    }
  }

  // The share of the text down to the bottom of the page, in per cent, as
  // the stub's 16-bit division works it out.
  int percent() const {
    std::uint64_t a = static_cast<std::uint64_t>(nrows_ + top_);
    std::uint64_t b = static_cast<std::uint64_t>(count_);
    while (b > 0xFFFF) {
      b >>= 1;
      a >>= 1;
    }
    if (b == 0) b = 1;
    std::uint64_t p = (a & 0xFFFF) * 100 / b;
    return static_cast<int>(std::min<std::uint64_t>(p, 100));
  }

  // The first line in view and the total, the share, "F1 Hilfe" (or what
  // has just failed), and the creator note at the end of the row, or one
  // blank after the rest when it is too long for that.
  void status() {
    int col = blank_status();
    col = put_number(col, static_cast<std::uint64_t>(count_ > 0 ? top_ + 1 : top_));
    col = put_status(col, "/");
    col = put_number(col, static_cast<std::uint64_t>(count_));
    col = put_number(col + 2, static_cast<std::uint64_t>(percent()));
    col = put_status(col, "%");
    col = put_status(col + 2, not_found_ ? kNotFound : kHint) + 1;
    not_found_ = false;
    const int at = kCols - static_cast<int>(file_.note.size());
    put_status(std::max(col, at), file_.note);
  }

  void redraw() {
    draw_page(top_);
    status();
  }

  // --- moving ---
  std::int64_t clamp(std::int64_t t) const { return t < 0 ? 0 : std::min(t, maxtop_); }

  // The page from line t on, kept within the text.
  void show(std::int64_t t) {
    t = clamp(t);
    if (t == top_) {
      status();  // a field may have covered the status line
      return;
    }
    top_ = t;
    redraw();
  }

  void quit() {
    for (int r = 0; r <= nrows_; ++r)
      for (int c = 0; c < kCols; ++c) put(r, c, ' ', attr::kNormal);
    con_.bios_set_cursor(0, 0);
  }

  // --- input ---
  Event next_event() {
    Pc& m = pc();
    for (;;) {
      if (wanted_rows() != con_.rows()) return {Event::Kind::resized};
      con_.flush();  // the screen is shown while the pager waits
      if (m.kbd.key_available()) {
        std::uint8_t c = m.kbd.read_key();
        if (c == 0) return {Event::Kind::extended, m.kbd.read_key()};
        return {Event::Kind::key, c};
      }
      if (m.kbd.ended()) return {Event::Kind::key, key::kEscape};
      const bool mouse = m.mouse.installed();
      if (mouse) {
        const int v = m.mouse.read_motion().vertical;
        if (v != 0) {
          int lines = v / kMickeysPerLine;
          if (lines == 0) lines = v < 0 ? -1 : 1;
          return {Event::Kind::wheel, 0, lines};
        }
        // The buttons mean nothing here.
        if (m.mouse.button_press_info(0xFFFF).buttons != 0) {
          m.kbd.wait_input(kHeldButtonPollMs);
          continue;
        }
      }
      m.kbd.await_input(mouse);
    }
  }

  void draw_field(const Str& prompt, const Str& typed) {
    int col = put_status(blank_status(), prompt) + 1;
    col = put_status(col, typed);
    put_status(col, "_");  // where the next character goes
  }

  // A line typed on the status line behind the prompt: at most max
  // characters, each from lo to hi; Backspace takes the last one back.
  // Nothing when Esc, or Enter on an empty line, ends the command.
  std::optional<Str> field(const Str& prompt, std::size_t max, std::uint8_t lo, std::uint8_t hi) {
    Str typed;
    draw_field(prompt, typed);
    for (;;) {
      Event e = next_event();
      if (e.kind == Event::Kind::resized) {
        relayout();
        draw_page(top_);
        draw_field(prompt, typed);
        continue;
      }
      if (e.kind != Event::Kind::key) continue;
      const std::uint8_t c = e.code;
      if (c == key::kEscape) return std::nullopt;
      if (c == key::kEnter) {
        if (typed.empty()) return std::nullopt;
        return typed;
      }
      if (c == key::kBackspace) {
        if (typed.empty()) continue;
        typed.resize(typed.size() - 1);
      } else if (c < lo || c > hi || typed.size() >= max) {
        continue;
      } else {
        typed += static_cast<char>(c);
      }
      draw_field(prompt, typed);
    }
  }

  // --- search ---
  static std::uint8_t other_case(std::uint8_t c) {
    if (static_cast<std::uint8_t>((c | 0x20) - 'a') < 26) return static_cast<std::uint8_t>(c ^ 0x20);
    for (std::size_t i = 0; i < kUmlautPairs.size(); ++i)
      if (kUmlautPairs[i] == c) return kUmlautPairs[i ^ 1];
    return c;
  }

  bool in_view() const { return mrec_ - top_ >= 0 && mrec_ - top_ < nrows_; }

  // The first column from `from` on, below `limit`, where the term begins
  // in record rec; -1 when none.
  int scan(std::int64_t rec, int from, int limit) const {
    const int end = std::min(kCols + 1 - plen_, limit);
    const std::uint8_t* r = record(rec);
    for (int c = from; c < end; ++c) {
      int k = 0;
      while (k < plen_ && (r[c + k] == term_[k] || r[c + k] == other_[k])) ++k;
      if (k == plen_) return c;
    }
    return -1;
  }

  void find() {
    std::optional<Str> t = field(kFindPrompt, kMaxTerm, ' ', 0xFF);
    if (!t) {
      status();
      return;
    }
    plen_ = static_cast<int>(t->size());
    for (int i = 0; i < plen_; ++i) {
      term_[i] = (*t)[i];
      other_[i] = other_case((*t)[i]);
    }
    mrec_ = kNoPlace;
    forward(top_ + 1, 0);  // from the line after the top line
  }

  void find_next() {
    if (plen_ == 0) return find();
    if (in_view()) return forward(mrec_, mcol_ + 1);
    forward(top_ + 1, 0);
  }

  void find_previous() {
    if (plen_ == 0) return find();
    if (in_view()) return backward(mrec_, mcol_);
    backward(top_, 0);  // from the line above the top line
  }

  void forward(std::int64_t rec, int col) {
    for (; rec < count_; ++rec, col = 0) {
      int c = scan(rec, col, kCols + 1);
      if (c >= 0) return found(rec, c);
    }
    not_found();
  }

  // In record rec before column col, then in the records before it.
  void backward(std::int64_t rec, int col) {
    for (int limit = col; rec >= 0 && rec < count_; --rec, limit = kCols + 1) {
      int best = -1;
      for (int c = scan(rec, 0, limit); c >= 0; c = scan(rec, c + 1, limit)) best = c;
      if (best >= 0) return found(rec, best);
    }
    not_found();
  }

  // Shown at the top of the page unless it is in view already.
  void found(std::int64_t rec, int col) {
    mrec_ = rec;
    mcol_ = col;
    if (in_view())
      redraw();
    else
      show(rec);
  }

  void not_found() {
    pc().speaker.bell();
    not_found_ = true;
    redraw();
  }

  // --- go to line, help ---
  void go_to_line() {
    std::optional<Str> t = field(kLinePrompt, kLineDigits, '0', '9');
    if (!t) {
      status();
      return;
    }
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < t->size(); ++i) n = n * 10 + static_cast<std::uint32_t>((*t)[i] - '0');
    show(static_cast<std::int64_t>(n) - 1);  // line 0 is taken as line 1
  }

  void draw_help() {
    draw_page(kBeyond);
    for (std::size_t i = 0; i < kHelp.size() && static_cast<int>(i) + 1 < nrows_; ++i) {
      const int row = static_cast<int>(i) + 1;
      for (std::size_t k = 0; k < kHelp[i].keys.size(); ++k) put(row, 2 + static_cast<int>(k), kHelp[i].keys[k], tattr_);
      for (std::size_t k = 0; k < kHelp[i].meaning.size(); ++k)
        put(row, kHelpCol + static_cast<int>(k), kHelp[i].meaning[k], tattr_);
    }
  }

  // Over the text; any key returns to the same place.
  void help() {
    draw_help();
    for (;;) {
      Event e = next_event();
      if (e.kind != Event::Kind::resized) break;
      relayout();
      status();
      draw_help();
    }
    redraw();
  }

  const PagerFile& file_;
  Console& con_;
  const std::int64_t count_;
  std::uint8_t tattr_, sattr_;
  int nrows_ = Console::kRows - 1;  // text rows; the status line is the row below
  std::int64_t top_ = 0, maxtop_ = 0;
  std::int64_t mrec_ = 0;  // the found place: record and column
  int mcol_ = 0;
  int plen_ = 0;  // length of the search term, 0 for none
  std::array<std::uint8_t, kMaxTerm> term_{}, other_{};
  bool not_found_ = false;
};

}  // namespace

void show_pager_file(const PagerFile& file) { PagerView(file).run(); }

}  // namespace kal
