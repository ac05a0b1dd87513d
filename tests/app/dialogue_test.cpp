// The conversion dialogue: the margin as typed, the colours, the summary.
#include "app/dialogue.h"

#include <gtest/gtest.h>

#include "app/main_flow.h"
#include "app/settings.h"
#include "support/temp_dir.h"
#include "input/keys.h"
#include "screen/windows.h"
#include "support/fake_pc.h"

namespace kal::test {
namespace {

// The result lies in 0 to 20: larger numbers become 20, and negative ones or what is no number
// become 0. "$" starts a hexadecimal number, so "$14" is 20. Leading blanks are accepted, a
// trailing one is not. The number is cut to 16 bits before the range is applied: 65541 - 65536 =
// 5, and -65535 + 65536 = 1. 2147483648 is one more than a signed 32-bit number holds and counts
// as no number.
TEST(ParseMargin, NumbersAsTyped) {
  struct {
    const char* text;
    int margin;
  } cases[] = {
      {"1", 1},      {"25", 20},   {"-3", 0},          {"x", 0},   {"$10", 16},  {"", 0},
      {" 7", 7},     {"7 ", 0},    {"+20", 20},        {"$14", 20}, {"65541", 5}, {"2147483648", 0},
      {"-65535", 1}, {"0", 0},     {"12a", 0},
  };
  for (auto& c : cases) EXPECT_EQ(parse_margin(Str(std::string_view(c.text))), c.margin) << '"' << c.text << '"';
}

// Keys one second apart, each read on its own; above 255 an extended key.
void type_keys(FakePc& fake, std::initializer_list<int> codes) {
  // Times are counted on from the fake's present clock, so the keys lie ahead of it in rising
  // order.
  std::uint64_t at = fake.clock.now_;
  for (int c : codes) {
    at += 1000;
    // 256 + 77 goes out as the extended key 77, while 13 goes out as the plain key 13.
    if (c >= 256) {
      fake.keys.ext(static_cast<std::uint8_t>(c - 256), at);
    } else {
      fake.keys.key(static_cast<std::uint8_t>(c), at);
    }
  }
}
// Without the added 256 these codes would be the letters "M" (77) and "P" (80).
constexpr int kRight = 256 + 77, kDown = 256 + 80;

// The settings are shared by the whole program and outlive a test, so they go back to their
// defaults here; otherwise the margin of 20 from one test would be offered in the next. The fake
// machine is a member and so exists before SetUp starts the window system.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    settings() = Settings{};
    set_user_abort(&user_abort);
    window_system_startup();
  }
  FakePc fake;
};

// The fixture is not used because each case needs a machine of its own, with an empty screen and
// no keys left over.
TEST(OptionsStep, TypedMarginsReachTheSummary) {
  struct {
    const char* typed;
    int margin;
  } cases[] = {{"25", 20}, {"-3", 0}, {"x", 0}, {"$10", 16}, {"7", 7}};
  for (auto& c : cases) {
    FakePc fake;
    set_user_abort(&user_abort);
    window_system_startup();
    fake.keys.type(std::string("\x19") + c.typed + "\r");  // Ctrl-Y clears the offered 1
    // Two more Enters accept the text colour and the status colour as offered.
    type_keys(fake, {13, 13});
    int margin = -1;
    Str prefix;
    EXPECT_EQ(fake.run([&] {
      margin = options_step();
      prefix = summary(Str("C:\\SRC.TXT"), Str("OUT.COM"), margin);
    }), -1);
    EXPECT_EQ(margin, c.margin) << c.typed;
    // The summary hands back the left margin as blanks, one for each column; margin 0 gives an
    // empty string.
    EXPECT_EQ(prefix, Str::blanks(static_cast<std::size_t>(c.margin)));
    // The screen holds code page 437: the label's "ä" is one byte.
    std::string screen = fake.screen();
    std::size_t at = screen.find("Rand gew");
    ASSERT_NE(at, std::string::npos) << screen;
    // The value stands 18 columns after the start of its label. The blank behind it is compared
    // too, so that a 7 is not found in a longer number such as 70.
    EXPECT_EQ(screen.substr(at + 18, std::to_string(c.margin).size() + 1), std::to_string(c.margin) + " ") << screen;
  }
}

// The three Enters answer the margin, the text colour and the status colour. 20 is the largest
// margin and differs from the default 1.
TEST_F(Options, OfferedMarginComesBackUnchanged) {
  settings().margin = 20;
  fake.keys.type("\r\r\r");
  int margin = -1;
  fake.run([&] { margin = options_step(); });
  EXPECT_EQ(margin, 20);
}

TEST_F(Options, TextColourIsEchoedAndBothAreStored) {
  settings().text_attr = 0x1E;
  settings().status_attr = 0x70;
  // Margin as offered; text colour Right (14 -> 15); status colour Down (background 7 -> 0).
  type_keys(fake, {13, kRight, 13, kDown, 13});
  EXPECT_EQ(fake.run([] { options_step(); }), -1);
  // No key may be left: one fewer question, or one answered by a single key too few, would show
  // here.
  EXPECT_EQ(fake.keys.left(), 0u);
  // Right changes the low four bits only, so 1Eh becomes 1Fh on the same background; Down clears
  // the high four bits of 70h.
  EXPECT_EQ(settings().text_attr, 0x1F);
  EXPECT_EQ(settings().status_attr, 0x00);
  std::string screen = fake.screen();
  EXPECT_NE(screen.find("$1F"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("$00"), std::string::npos) << "the status colour is not echoed\n" << screen;
}

TEST_F(Options, SummaryShowsTheDefaultsWithSamples) {
  fake.run([] { summary(Str("C:\\A\\B.TXT"), Str("B.COM"), 1); });
  std::string screen = fake.screen();
  EXPECT_NE(screen.find("Quelldatei      : C:\\A\\B.TXT"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Zieldatei       : B.COM"), std::string::npos);
  EXPECT_NE(screen.find("Schriftattribut : 15 = (0Fh) =  Farbe "), std::string::npos) << screen;
  EXPECT_NE(screen.find("Statusattribut  : 112 = (70h) =  Farbe "), std::string::npos);
  // The samples stand in their own colours.
  for (int y = 0; y < 25; ++y) {
    // Rows of text count from 1 here, but the cells below count from 0.
    std::string row = fake.row(y + 1);
    std::size_t at = row.find(" Farbe ");
    if (at == std::string::npos) continue;
    // The label on the same row tells which sample it is. The seven cells include the blanks on
    // both sides of the word, which carry the colour as well.
    std::uint8_t want = row.find("Schrift") != std::string::npos ? 15 : 112;
    for (std::size_t x = at; x < at + 7; ++x) EXPECT_EQ(fake.machine.con.cell(static_cast<int>(x), y).attr, want);
  }
}

TEST_F(Options, EscapeInTheMarginFieldIsTheUserAbort) {
  fake.keys.type("\x1b");
  EXPECT_EQ(fake.run([] { options_step(); }), 2);
  EXPECT_NE(fake.screen().find("Dedavazar: Vom Benutzer abgebrochen."), std::string::npos) << fake.screen();
}

// The first argument is the number of parameters. With 0 the step explains the usage and reads a
// name; with 1 it asks nothing and leaves the source empty.
TEST(SourceStep, UsageLinesOnlyWithoutParameters) {
  {
    FakePc fake;
    fake.keys.type("brief.txt\r");
    Str source;
    fake.run([&] { source_step(0, source); });
    EXPECT_EQ(source, Str("brief.txt"));
    EXPECT_EQ(fake.row(1).substr(0, 27), "Kalvisto [InFile] [OutFile]");
    EXPECT_EQ(fake.row(2).substr(0, 36), "Bitte Quell- und Zieldatei eingeben.");
    EXPECT_EQ(fake.row(4).substr(0, 18), "Quelldatei      : ");
  }
  {
    FakePc fake;
    Str source;
    fake.run([&] { source_step(1, source); });
    EXPECT_EQ(source, Str());
    EXPECT_EQ(fake.row(1).find("Kalvisto"), std::string::npos);
    EXPECT_EQ(fake.machine.con.attr() & 0x0F, 7);
  }
  {
    FakePc fake;
    set_user_abort(&user_abort);
    fake.keys.type("\x1b");
    Str source;
    EXPECT_EQ(fake.run([&] { source_step(0, source); }), 2);
  }
}

// The target is a file-name input like the source's: a path of any length,
// F1 and the browser, Escape the user abort.
TEST(TargetStep, TakesAPathOrTheBrowsersChoice) {
  TempDir tree;
  tree.file("A.TXT");
  // Grows from 10 characters in steps of 7 to 122, and "neu" makes it 125, more than a screen row
  // of 80 columns can show at once.
  std::string path = "/home/ann/";
  while (path.size() < 120) path += "briefe/";
  path += "neu";
  // F1 arrives as two bytes, 0 and ";". The keys are therefore a std::string built with a length
  // of 2, as a plain C string would end at the 0. An empty result with code -1 stands for the file
  // chosen in the browser.
  struct {
    const char* what;
    std::string keys;
    std::string result;
    int code;
  } cases[] = {
      {"a long path typed", path + "\r", path, -1},
      {"F1, a file chosen", std::string("\0;", 2) + "\r", "", -1},
      {"Escape", "\x1b", "", 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePc fake;
    set_user_abort(&user_abort);
    window_system_startup();
    const std::string chosen = fake.dos.current_dir().str() + "\\A.TXT";
    fake.keys.type(c.keys);
    Str target;
    EXPECT_EQ(fake.run([&] { target_step(target); }), c.code);
    // After Escape the step did not return, so there is no target to compare.
    if (c.code == -1) {
      EXPECT_EQ(target.str(), c.result.empty() ? chosen : c.result);
    }
  }
}

}  // namespace
}  // namespace kal::test
