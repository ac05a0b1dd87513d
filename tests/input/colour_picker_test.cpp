#include "input/colour_picker.h"

#include <vector>

#include "screen/screen_fixture.h"

namespace kal::test {
namespace {

class ColourPickerTest : public ScreenTest {
 protected:
  ColourPickerTest() : recorder(fake.clock) {
    con().attach(&recorder, &fake.speaker, fake.dos.io_cell());
  }
  // Keys one second apart, so that each is read on its own.
  void keys(std::initializer_list<int> codes) {
    for (int c : codes) {
      t += 1000;
      if (c >= 256)
        fake.keys.ext(static_cast<std::uint8_t>(c - 256), t);
      else
        fake.keys.key(static_cast<std::uint8_t>(c), t);
    }
  }
  static Cell cell(const Console::Screen& s, int col1, int row1) {
    return s[(row1 - 1) * Console::kCols + col1 - 1];
  }
  static constexpr int kLeft = 256 + 75, kRight = 256 + 77, kUp = 256 + 72, kDown = 256 + 80;

  ScreenRecorder recorder;
  std::uint64_t t = 0;
};

TEST_F(ColourPickerTest, ShowsPalettesMarkersAndValueAndLeavesTheScreenAsItWas) {
  fill_pattern();
  con().window(2, 2, 60, 12);
  con().gotoxy(5, 3);
  con().set_attr(0x4A);
  const View before = view();
  keys({13});
  EXPECT_EQ(colour_picker(0x1E), 0x1E);

  const Console::Screen& s = recorder.before(1000);
  auto row = [&](int r) {
    std::string text;
    for (int x = 1; x <= 80; ++x) text += static_cast<char>(cell(s, x, r).ch);
    return text;
  };
  EXPECT_NE(row(17).find(" Bitte Farbe ausw\x84hlen "), std::string::npos);
  EXPECT_EQ(row(18).substr(33, 14), "--Textfarben--");
  EXPECT_EQ(row(21).substr(27, 25), "--Texthintergrundfarben--");
  EXPECT_EQ(row(23).substr(12, 55), "Cursortasten um Farben auszuw\x84hlen, ENTER/ESC f\x81r Ende.");
  EXPECT_EQ(cell(s, 12, 23).ch, 205);  // the frame's bottom edge around it
  EXPECT_EQ(cell(s, 68, 23).ch, 205);
  EXPECT_EQ(cell(s, 34, 18).attr, 0x0F);  // white on black inside

  for (int i = 0; i < 16; ++i) {
    const std::uint8_t middle = i == 14 ? 254 : 219;
    const std::uint8_t attr = i == 14 ? 14 + 128 : i;
    EXPECT_EQ(cell(s, 4 * i + 5, 19), (Cell{'-', static_cast<std::uint8_t>(i)})) << i;
    EXPECT_EQ(cell(s, 4 * i + 6, 19), (Cell{middle, attr})) << i;
    EXPECT_EQ(cell(s, 4 * i + 7, 19), (Cell{'-', static_cast<std::uint8_t>(i)})) << i;
  }
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t middle = i == 1 ? 254 : 219;
    const std::uint8_t attr = i == 1 ? 1 + 128 : i;
    EXPECT_EQ(cell(s, 4 * i + 25, 22), (Cell{'=', static_cast<std::uint8_t>(i)})) << i;
    EXPECT_EQ(cell(s, 4 * i + 26, 22), (Cell{middle, attr})) << i;
    EXPECT_EQ(cell(s, 4 * i + 27, 22), (Cell{'=', static_cast<std::uint8_t>(i)})) << i;
  }
  EXPECT_EQ(row(20).substr(19, 42), "Aktuelle Farbeinstellung hat den Wert: $1E");
  EXPECT_EQ(cell(s, 20, 20).attr, 0x1E);
  EXPECT_EQ(cell(s, 61, 20).attr, 0x1E);

  EXPECT_EQ(view(), before);
  EXPECT_EQ(con().attr(), 0x4A);
  EXPECT_EQ(window_count(), 0);
  EXPECT_EQ(con().cursor_start(), 6);  // underline shape
}

TEST_F(ColourPickerTest, KeysMoveTheSelectionAndWrapAround) {
  struct Case {
    std::uint8_t start;
    std::vector<int> keys;
    std::uint8_t result;
  } cases[] = {
      {0x1E, {13}, 0x1E},
      {0x9E, {13}, 0x1E},  // the blink bit is dropped
      {0x1E, {27}, 0x1E},
      {0x00, {kLeft, 13}, 0x0F},
      {0x0F, {kRight, 13}, 0x00},
      {0x00, {kUp, 13}, 0x70},
      {0x70, {kDown, 13}, 0x00},
      {0x34, {'4', '4', '8', 13}, 0x22},
      {0x34, {'6', '2', 27}, 0x45},
      {0x34, {'K', 'M', 'M', 'H', 'P', 'P', 13}, 0x45},  // letters act as arrows
      {0x12, {kRight, 'x', 27}, 0x13},
  };
  for (const auto& c : cases) {
    FakePc machine;
    window_system_startup();
    std::uint64_t at = 0;
    for (int k : c.keys) {
      at += 1000;
      if (k >= 256)
        machine.keys.ext(static_cast<std::uint8_t>(k - 256), at);
      else
        machine.keys.key(static_cast<std::uint8_t>(k), at);
    }
    EXPECT_EQ(colour_picker(c.start), c.result) << "from " << int(c.start);
    EXPECT_EQ(machine.keys.left(), 0u);
  }
}

TEST_F(ColourPickerTest, OtherKeysBeepAndChangeNothing) {
  keys({'x', 13});
  EXPECT_EQ(colour_picker(0x1E), 0x1E);
  std::vector<Tone> beeps;
  for (const Tone& tone : fake.speaker.tones)
    if (tone.at >= 1000 && tone.at < 2000) beeps.push_back(tone);
  EXPECT_EQ(beeps, (std::vector<Tone>{{1000, 440}, {1030, 0}}));
}

TEST_F(ColourPickerTest, MarkersFollowTheSelection) {
  keys({kRight, kDown, 13});
  EXPECT_EQ(colour_picker(0x1E), 0x2F);
  const Console::Screen& s = recorder.before(3000);  // while waiting for Enter
  EXPECT_EQ(cell(s, 4 * 14 + 6, 19), (Cell{219, 14}));
  EXPECT_EQ(cell(s, 4 * 15 + 6, 19), (Cell{254, 15 + 128}));
  EXPECT_EQ(cell(s, 4 * 1 + 26, 22), (Cell{219, 1}));
  EXPECT_EQ(cell(s, 4 * 2 + 26, 22), (Cell{254, 2 + 128}));
  EXPECT_EQ(cell(s, 20, 20).attr, 0x2F);
  EXPECT_EQ(cell(s, 60, 20).ch, '2');
  EXPECT_EQ(cell(s, 61, 20).ch, 'F');
}

TEST_F(ColourPickerTest, BlackOnBlackIsInvisibleButWorks) {
  keys({13});
  EXPECT_EQ(colour_picker(0x00), 0x00);
  const Console::Screen& s = recorder.before(1000);
  EXPECT_EQ(cell(s, 6, 19), (Cell{254, 128}));
  EXPECT_EQ(cell(s, 26, 22), (Cell{254, 128}));
  EXPECT_EQ(cell(s, 20, 20), (Cell{'A', 0x00}));
}

}  // namespace
}  // namespace kal::test
