#include "screen/colours.h"

#include <initializer_list>

#include "platform/pc.h"
#include "screen/palette.h"
#include "screen/windows.h"

namespace kal {

namespace {
bool mono_text_mode() { return pc().con.video_mode() == 7; }
}  // namespace

// A monochrome screen shows every colour but black as bright white, and
// every background but light grey as black, so text stays readable.
void set_foreground(int c) {
  c &= 15;
  pc().con.text_color(c != 0 && mono_text_mode() ? 15 : c);
}

void set_background(int c) {
  c &= 7;
  pc().con.text_background(c != 7 && mono_text_mode() ? 0 : c);
}

void set_colours(Colours c) {
  set_foreground(c.fg);
  if (c.bg != Colours::kKeep) set_background(c.bg);
}

// Below the 25 visible rows; the next positioning brings it back.
void hide_cursor() { pc().con.bios_set_cursor(26, 1); }

void block_cursor() {
  if (monochrome())
    pc().con.set_cursor_type(1, 13);
  else
    pc().con.set_cursor_type(0, 7);
}

void underline_cursor() {
  if (monochrome())
    pc().con.set_cursor_type(12, 13);
  else
    pc().con.set_cursor_type(6, 7);
}

namespace {

struct Note {
  int hz;
  int ms;
};

// The notes one after the other, then silence.
void play(std::initializer_list<Note> notes) {
  Pc& m = pc();
  for (const Note& n : notes) {
    m.speaker.sound(n.hz);
    m.clock.delay(n.ms);
  }
  m.speaker.nosound();
}

}  // namespace

void opening_sweep() {
  Pc& m = pc();
  int f = 14080;
  for (int i = 0; i < 4; ++i) {
    m.speaker.sound(f);
    f = f * 5 / 8;  // divided by 1.6, cut to a whole number, without rounding error
    m.clock.delay(1);
  }
  m.speaker.nosound();
}

void closing_click() {
  Pc& m = pc();
  for (int n = 10; n >= 1; --n) {
    m.speaker.sound(n * 880);
    m.clock.delay(1);
  }
  m.speaker.nosound();
}

void error_tone() {
  // The pause belongs to the cue: where nothing can sound, it goes too.
  if (pc().speaker.audible()) pc().clock.delay(300);
  play({{1760, 120}, {880, 120}, {1760, 120}});
}

void insert_on_tone() { play({{400, 50}, {600, 50}}); }
void insert_off_tone() { play({{100, 50}}); }
void refusal_tone() { play({{440, 50}}); }
void unknown_key_tone() { play({{440, 30}}); }
void folder_list_tone() { play({{440, 10}}); }

void key_click(const std::function<void()>& redraw) {
  pc().speaker.sound(3000);
  redraw();
  pc().speaker.nosound();
}

void error_box_signal() { play({{800, 390}, {500, 290}, {800, 390}}); }

}  // namespace kal
