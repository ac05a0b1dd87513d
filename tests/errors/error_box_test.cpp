#include "errors/error_box.h"

#include "screen/screen_fixture.h"

namespace kal::test {
namespace {

class ErrorBoxTest : public ScreenTest {
 protected:
  ErrorBoxTest() : recorder(fake.clock) { con().attach(&recorder, &fake.speaker, fake.dos.io_cell()); }
  static Cell cell(const Console::Screen& s, int col1, int row1) {
    return s[(row1 - 1) * Console::kCols + col1 - 1];
  }
  ScreenRecorder recorder;
};

TEST_F(ErrorBoxTest, ShowsTheMessageInItsWindowAndPutsEverythingBack) {
  fill_pattern();
  con().window(3, 3, 70, 20);
  con().gotoxy(8, 2);
  con().set_attr(0x2E);
  const View before = view();
  operator_error_box(15);

  const Console::Screen& s = recorder.before(1000);  // during the signal
  std::string row14;
  for (int x = 1; x <= 80; ++x) row14 += static_cast<char>(cell(s, x, 14).ch);
  const std::string message = "Datei konnte nicht geschlossen werden!";  // 38 characters
  EXPECT_EQ(row14.substr(21, 38), message);
  EXPECT_EQ(cell(s, 5, 14), (Cell{186, 0x0A}));
  EXPECT_EQ(cell(s, 6, 14), (Cell{' ', 0x5E}));  // yellow on magenta inside
  EXPECT_EQ(cell(s, 22, 14), (Cell{'D', 0x5E}));
  EXPECT_EQ(cell(s, 74, 14), (Cell{' ', 0x5E}));
  std::string row13;
  for (int x = 1; x <= 80; ++x) row13 += static_cast<char>(cell(s, x, 13).ch);
  EXPECT_NE(row13.find(" Programm-/Bedienerfehler ! "), std::string::npos);

  EXPECT_EQ(view(), before);
  EXPECT_EQ(con().attr(), 0x2E);
  EXPECT_EQ(window_count(), 0);
  EXPECT_EQ(con().cursor_start(), 6);
  EXPECT_EQ(con().cursor_end(), 7);
}

TEST_F(ErrorBoxTest, CursorIsHiddenWhileTheBoxIsUp) {
  operator_error_box(1);
  EXPECT_TRUE(recorder.cursor_hidden_before(4000));
  EXPECT_FALSE(con().cursor_hidden());
}

TEST_F(ErrorBoxTest, SignalAndDisplayTime) {
  operator_error_box(3);
  // The opening sweep takes 4 ms, the closing click 10 ms.
  std::vector<Tone> signal;
  for (const Tone& t : fake.speaker.tones)
    if (t.hz == 800 || t.hz == 500 || (t.hz == 0 && t.at > 4 && t.at < 4574)) signal.push_back(t);
  EXPECT_EQ(signal, (std::vector<Tone>{{4, 800}, {394, 500}, {684, 800}, {1074, 0}}));
  EXPECT_EQ(fake.speaker.tones.back(), (Tone{4584, 0}));
  EXPECT_EQ(fake.clock.now_ms(), 4584u);
}

TEST_F(ErrorBoxTest, KeysTypedMeanwhileAreFlushed) {
  fake.keys.type("ab", 100);
  fake.keys.ext(59, 2000);
  fake.keys.key('z', 4500);
  fake.keys.key('n', 9000);  // typed after the box closed
  operator_error_box(5);
  EXPECT_EQ(fake.keys.left(), 1u);
  EXPECT_EQ(fake.machine.kbd.read_key(), 'n');
}

TEST_F(ErrorBoxTest, MonochromeShowsWhiteOnBlack) {
  FakePc mono({"/usr/bin/kalvisto"}, 7);
  window_system_startup();
  ScreenRecorder r(mono.clock);
  mono.machine.con.attach(&r, &mono.speaker, mono.dos.io_cell());
  operator_error_box(2);
  EXPECT_EQ(cell(r.before(1000), 6, 14).attr, 0x0F);
}

TEST(ErrorMessages, NumbersAndTheUnknownOnes) {
  struct Case {
    int number;
    Str text;
  } cases[] = {
      {1, "Falsche Zahleneingabe!"},
      {4, "Ungültige Taste!"},
      {7, "Falscher/ungültiger Dateiname !"},
      {11, "Zuwenig Speicherplatz um Anwendung auszuführen!"},
      {14, "Speichermedium ist schreibgeschützt!"},
      {15, "Datei konnte nicht geschlossen werden!"},
      {0, "Unbekannter Bedienerfehler"},
      {16, "Unbekannter Bedienerfehler"},
      {-3, "Unbekannter Bedienerfehler"},
  };
  for (const auto& c : cases) EXPECT_EQ(operator_error_message(c.number), c.text) << c.number;
}

TEST_F(ErrorBoxTest, TheLongestMessageStaysInsideTheFrame) {
  operator_error_box(11);
  const Console::Screen& s = recorder.before(1000);
  EXPECT_EQ(cell(s, 16, 14).ch, ' ');
  EXPECT_EQ(cell(s, 17, 14).ch, 'Z');
  EXPECT_EQ(cell(s, 63, 14).ch, '!');
  EXPECT_EQ(cell(s, 64, 14).ch, ' ');
}

}  // namespace
}  // namespace kal::test
