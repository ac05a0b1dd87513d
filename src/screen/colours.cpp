#include "screen/colours.h"

#include "platform/pc.h"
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
  Pc& m = pc();
  // The pause belongs to the cue: where nothing can sound, it goes too.
  if (m.speaker.audible()) m.clock.delay(300);
  for (int hz : {1760, 880, 1760}) {
    m.speaker.sound(hz);
    m.clock.delay(120);
  }
  m.speaker.nosound();
}

}  // namespace kal
