// The one-line editor: overwrite and insert modes inside a highlighted
// field; the last key tells the caller how the editing ended.
#include "input/line_editor.h"

#include <algorithm>

#include "input/keys.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"
#include "screen/palette.h"

namespace kal {

// The field colour toggle: each call switches between the editing colours
// and the done colours, for the whole run.
struct FieldColours {
  bool editing_next = true;
};

namespace {

constexpr std::size_t kShownMax = 80;  // the most text written in one go
using key::kCtrlG, key::kBackspace, key::kEnter, key::kCtrlY, scan::kLeft, scan::kRight, scan::kInsert, scan::kDelete;

void write_field(Console& con, const Str& text, std::size_t max_len, int x, int y) {
  con.gotoxy(x, y);
  con.write_glyphs(text);
  if (text.size() < max_len) con.write(Str::blanks(max_len - text.size()));
}

// The field on the screen. A field as wide as its maximum shows a text
// that fits on the window's row whole, as it is edited; one that would run
// past the window's right edge, and every text of a field narrower than
// its maximum (a name of up to 255 characters), is shown through the
// field's columns, moved sideways so that the cursor always stands in them.
// The text is drawn as glyphs: a control character in a name never acts.
class FieldView {
 public:
  FieldView(Console& con, int x, int y, std::size_t max, std::size_t columns)
      : con_(con), x_(x), y_(y), max_(max), scrolls_(columns != 0) {
    const int room = con.win_x2() - con.win_x1() + 1 - (x - 1);
    width_ = std::min<std::size_t>(scrolls_ ? columns : max, room > 1 ? static_cast<std::size_t>(room) : 1);
    if (width_ == 0) width_ = 1;
  }

  // True while the text is shown whole and edited in place.
  bool whole() const { return whole_; }

  // Draws the field for the text with the cursor at pos (1-based).
  void draw(const Str& text, std::size_t pos) {
    whole_ = fits(text, pos);
    if (whole_) {
      write_field(con_, text, max_, x_, y_);
      return;
    }
    if (pos < first_) first_ = pos;
    if (pos >= first_ + width_) first_ = pos - width_ + 1;
    write_part(text);
  }
  // After a key: a text shown in part is drawn again around the cursor;
  // one that has come to fit is shown whole from now on.
  void update(const Str& text, std::size_t pos) {
    if (!whole_) draw(text, pos);
  }
  // The done field: shown whole, or from its start.
  void finish(const Str& text) {
    if (fits(text, 1)) {
      write_field(con_, text, max_, x_, y_);
    } else {
      first_ = 1;
      write_part(text);
    }
  }
  void go(std::size_t pos) {
    const std::size_t col = whole_ ? pos : pos - first_ + 1;
    con_.gotoxy(x_ - 1 + static_cast<int>(col), y_);
  }

 private:
  // The text, its blanks and the cursor all stand within the window's row.
  bool fits(const Str& text, std::size_t pos) const {
    if (scrolls_) return false;
    const int room = con_.win_x2() - con_.win_x1() + 1 - (x_ - 1);
    return static_cast<int>(std::max({text.size(), max_, pos})) <= room;
  }
  void write_part(const Str& text) {
    Str shown = text.substr(first_ - 1, width_);
    con_.gotoxy(x_, y_);
    con_.write_glyphs(shown + Str::blanks(width_ - shown.size()));
  }

  Console& con_;
  const int x_, y_;
  const std::size_t max_;
  const bool scrolls_;
  std::size_t width_;
  std::size_t first_ = 1;  // the text's first character shown
  bool whole_ = true;
};

}  // namespace

void field_colour_toggle() {
  bool& editing_next = pc().records.field_colours.get().editing_next;
  set_colours(editing_next ? palette::kFieldEditing : palette::kFieldDone);
  editing_next = !editing_next;
}

Str edit_line(const Str& initial, std::uint8_t max_len, std::uint8_t x_in, std::uint8_t y_in, std::uint8_t columns) {
  Console& con = pc().con;
  Str text = initial;
  const int x = x_in ? x_in : con.where_x();
  const int y = y_in ? y_in : con.where_y();
  const std::size_t max = max_len;
  // 1-based; a full text puts the cursor on its last character.
  std::size_t pos = text.size() < max ? text.size() + 1 : text.size();
  if (pos == 0) pos = 1;  // a field of no room: still a place for the cursor
  bool insert = false;

  field_colour_toggle();
  FieldView field(con, x, y, max, columns);
  field.draw(text, pos);

  for (;;) {
    field.go(pos);
    set_last_key(0);
    EditKey k = read_editing_key();

    if (!k.extended && k.key < 32) {
      switch (k.key) {
        case kCtrlG:
          k = {true, kDelete};
          break;
        case kBackspace:
          if (pos > 1) {
            // A full text has no room to close up from the left, so
            // Backspace there deletes the character under the cursor.
            if (text.size() < max) {
              --pos;
              field.go(pos);
            }
            k = {true, kDelete};
          }
          break;
        case kCtrlY:
          pos = 1;
          if (field.whole()) {
            con.gotoxy(x, y);
            con.write(Str::blanks(max));
          }
          text = Str();
          break;
        default:
          break;
      }
      if (k.key == kEnter && !k.extended) break;
    } else if (!k.extended) {
      const char c = static_cast<char>(k.key);
      if (!insert && pos <= text.size()) {
        text.at(pos - 1) = c;
        if (field.whole()) con.write_glyphs(Str::of(c));
      } else if (text.size() < max) {
        text.insert(pos - 1, Str::of(c));
        if (field.whole()) con.write_glyphs(text.substr(pos - 1, kShownMax));
      }
      if (pos < max) ++pos;  // also when a full text refused the character
    }

    if (!k.extended) {
      field.update(text, pos);
      continue;
    }
    set_last_key(k.key);
    if (k.key == kLeft) {
      if (pos > 1) --pos;
    } else if (k.key == kRight) {
      if (pos < max && pos < text.size() + 1) ++pos;
    } else if (k.key == kInsert) {
      insert = !insert;
      if (insert) {
        insert_on_tone();
        block_cursor();
      } else {
        insert_off_tone();
        underline_cursor();
      }
    } else if (k.key == kDelete) {
      if (pos <= text.size()) text.erase(pos - 1);
      if (field.whole()) con.write_glyphs(text.substr(pos - 1, kShownMax) + ' ');
    } else {
      break;  // every other key ends the editing and stays in the last key
    }
    field.update(text, pos);
  }

  underline_cursor();
  field_colour_toggle();
  field.finish(text);
  con.gotoxy(x, y);
  // A field that holds more than 80 characters returns all of them.
  return text.substr(0, std::max(kShownMax, max));
}

}  // namespace kal
