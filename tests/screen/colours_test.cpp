#include "screen/colours.h"

#include "screen_fixture.h"

namespace kal::test {
namespace {

struct SetterCase {
  int mode;
  int fg, bg;            // passed to the setters
  std::uint8_t attr;     // the attribute that results from 0x87
};

TEST(ColourSetters, ColourAndMonochromeTables) {
  const SetterCase cases[] = {
      {3, 20, 9, 0x14},   // the blink bit goes, only the low bits count
      {3, 0, 0, 0x00},
      {3, 14, 5, 0x5E},
      {3, 15, 7, 0x7F},
      {7, 0, 7, 0x70},    // black on light grey stays reverse video
      {7, 1, 1, 0x0F},    // every other colour is bright white on black
      {7, 14, 5, 0x0F},
      {7, 8, 0, 0x0F},
      {7, 16, 23, 0x70},  // 16 is black, 23 light grey after the masks
  };
  for (const auto& c : cases) {
    FakePc machine({"/usr/bin/kalvisto"}, c.mode);
    machine.machine.con.set_attr(0x87);
    set_foreground(c.fg);
    set_background(c.bg);
    EXPECT_EQ(machine.machine.con.attr(), c.attr) << "mode " << c.mode << " fg " << c.fg << " bg " << c.bg;
  }
}

TEST(ColourSetters, MonochromeRuleFollowsTheRecordedTextMode) {
  FakePc machine({"/usr/bin/kalvisto"}, 7);
  machine.machine.con.set_colour_text_mode();  // the program set colour mode 3
  set_foreground(4);
  set_background(1);
  EXPECT_EQ(machine.machine.con.attr(), 0x14);
}

TEST(CursorShapes, BlockAndUnderlineOnColourAndMonochrome) {
  struct Case {
    int mode;
    void (*shape)();
    std::uint8_t start, end;
  } cases[] = {
      {3, block_cursor, 0, 7},
      {3, underline_cursor, 6, 7},
      {7, block_cursor, 1, 13},
      {7, underline_cursor, 12, 13},
  };
  for (const auto& c : cases) {
    FakePc machine({"/usr/bin/kalvisto"}, c.mode);
    window_system_startup();
    c.shape();
    EXPECT_EQ(machine.machine.con.cursor_start(), c.start) << "mode " << c.mode;
    EXPECT_EQ(machine.machine.con.cursor_end(), c.end) << "mode " << c.mode;
  }
}

TEST(CursorShapes, HideMovesTheCursorBelowTheScreenUntilTheNextPositioning) {
  FakePc machine;
  window_system_startup();
  Console& con = machine.machine.con;
  hide_cursor();
  EXPECT_EQ(con.cursor_row(), 26);
  EXPECT_EQ(con.cursor_col(), 1);
  EXPECT_TRUE(con.cursor_hidden());
  con.gotoxy(3, 4);
  EXPECT_FALSE(con.cursor_hidden());
}

TEST(SoundCues, ToneSequences) {
  struct Case {
    const char* name;
    void (*cue)();
    std::vector<Tone> tones;
  } cases[] = {
      {"opening sweep", opening_sweep, {{0, 14080}, {1, 8800}, {2, 5500}, {3, 3437}, {4, 0}}},
      {"closing click",
       closing_click,
       {{0, 8800}, {1, 7920}, {2, 7040}, {3, 6160}, {4, 5280}, {5, 4400}, {6, 3520},
        {7, 2640}, {8, 1760}, {9, 880}, {10, 0}}},
      {"error tone", error_tone, {{300, 1760}, {420, 880}, {540, 1760}, {660, 0}}},
  };
  for (const auto& c : cases) {
    FakePc machine;
    c.cue();
    EXPECT_EQ(machine.speaker.tones, c.tones) << c.name;
  }
}

// Where no tone can sound, the error tone's pause before its tones goes
// too (the tones' own waits are skipped by the host's clock).
TEST(SoundCues, ErrorToneWithoutASpeakerHasNoPause) {
  class Silent : public RecordingSpeaker {
   public:
    using RecordingSpeaker::RecordingSpeaker;
    bool audible() const override { return false; }
  };
  VirtualClock clock;
  ScriptedKeyboard keys(clock);
  FakeMouse mouse;
  Silent speaker(clock);
  NullDisplay display;
  Dos dos({"/usr/bin/kalvisto"});
  Pc machine(keys, mouse, clock, speaker, display, dos);
  Pc* previous = install_pc(&machine);
  error_tone();
  EXPECT_EQ(speaker.tones, (std::vector<Tone>{{0, 1760}, {120, 880}, {240, 1760}, {360, 0}}));
  install_pc(previous);
}

}  // namespace
}  // namespace kal::test
