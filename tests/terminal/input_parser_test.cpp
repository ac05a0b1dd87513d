// The decoder of terminal bytes: every key the program knows, the Escape
// timeout, sequences split across reads, mouse reports and typed UTF-8.
#include "platform/terminal/input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kal {
namespace {

// Keys as the keyboard hands them on: an extended key is 0, then its scan code.
std::vector<int> keys_of(const std::vector<InputEvent>& events) {
  std::vector<int> k;
  for (const auto& e : events) {
    // The leading 0 marks an extended key, so Up becomes {0, 72} in the flat list. A plain key
    // with code 0 would look the same as that prefix, which is why the cases below expect NUL to
    // yield nothing at all.
    if (e.kind == InputEvent::Kind::Extended) k.push_back(0);
    // Mouse events are skipped, so an expected list of {} says that no key came out, not that no
    // event did. The reports themselves are checked through mice() further down.
    if (e.kind != InputEvent::Kind::Mouse) k.push_back(e.code);
  }
  return k;
}

// Feeds all the bytes in a single read at 1000 ms, then lets four seconds pass. The late tick also
// settles an ESC O that could still have grown into a function key: with nothing after it, it
// becomes Alt+O, {0, 24}.
std::vector<int> decode(const std::string& bytes) {
  InputParser p;
  std::vector<InputEvent> out;
  p.feed(bytes, 1000, out);
  p.tick(5000, out);  // lets a trailing lone ESC become Escape
  return keys_of(out);
}

// The bytes are a std::string rather than a C string so that a case can carry a NUL; "what" names
// the case when it fails.
struct KeyCase {
  const char* what;
  std::string bytes;
  std::vector<int> keys;
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

// Each case goes through decode() and so gets a parser of its own; a half-read sequence in one
// case cannot spill into the next.
TEST_P(Keys, DecodeToPcCodes) {
  const auto& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

// The number after the semicolon is 1 plus the modifiers: Shift 1, Alt 2, Ctrl 4. So 5 is Ctrl, 3
// is Alt, and 7 is Ctrl with Alt, where Ctrl wins: Ctrl+Alt+Left gives 115 like Ctrl+Left. Shift
// has no code of its own for these keys, so Shift+Up stays 72. An extra ESC in front counts as
// Alt, giving 152 for Up either way.
INSTANTIATE_TEST_SUITE_P(
    Navigation, Keys,
    ::testing::Values(
        KeyCase{"Up", "\x1b[A", {0, 72}}, KeyCase{"Up SS3", "\x1bOA", {0, 72}},
        KeyCase{"Down", "\x1b[B", {0, 80}}, KeyCase{"Right", "\x1b[C", {0, 77}},
        KeyCase{"Left", "\x1b[D", {0, 75}}, KeyCase{"Left SS3", "\x1bOD", {0, 75}},
        KeyCase{"Shift+Up", "\x1b[1;2A", {0, 72}}, KeyCase{"Ctrl+Up", "\x1b[1;5A", {0, 141}},
        KeyCase{"Alt+Up", "\x1b[1;3A", {0, 152}}, KeyCase{"Ctrl+Down", "\x1b[1;5B", {0, 145}},
        KeyCase{"Alt+Down", "\x1b[1;3B", {0, 160}}, KeyCase{"Ctrl+Right", "\x1b[1;5C", {0, 116}},
        KeyCase{"Alt+Right", "\x1b[1;3C", {0, 157}}, KeyCase{"Ctrl+Left", "\x1b[1;5D", {0, 115}},
        KeyCase{"Alt+Left", "\x1b[1;3D", {0, 155}}, KeyCase{"Ctrl+Alt+Left", "\x1b[1;7D", {0, 115}},
        KeyCase{"Alt+Up, ESC prefix", "\x1b\x1b[A", {0, 152}},
        KeyCase{"Home", "\x1b[H", {0, 71}}, KeyCase{"Home SS3", "\x1bOH", {0, 71}},
        KeyCase{"Home VT220", "\x1b[1~", {0, 71}}, KeyCase{"Home rxvt", "\x1b[7~", {0, 71}},
        KeyCase{"Ctrl+Home", "\x1b[1;5H", {0, 119}}, KeyCase{"Alt+Home", "\x1b[1;3H", {0, 151}},
        KeyCase{"End", "\x1b[F", {0, 79}}, KeyCase{"End VT220", "\x1b[4~", {0, 79}},
        KeyCase{"End rxvt", "\x1b[8~", {0, 79}}, KeyCase{"Ctrl+End", "\x1b[1;5F", {0, 117}},
        KeyCase{"Alt+End", "\x1b[1;3F", {0, 159}},
        KeyCase{"PgUp", "\x1b[5~", {0, 73}}, KeyCase{"Ctrl+PgUp", "\x1b[5;5~", {0, 132}},
        KeyCase{"Alt+PgUp", "\x1b[5;3~", {0, 153}}, KeyCase{"PgDn", "\x1b[6~", {0, 81}},
        KeyCase{"Ctrl+PgDn", "\x1b[6;5~", {0, 118}}, KeyCase{"Alt+PgDn", "\x1b[6;3~", {0, 161}},
        KeyCase{"Insert", "\x1b[2~", {0, 82}}, KeyCase{"Ctrl+Insert", "\x1b[2;5~", {0, 146}},
        KeyCase{"Alt+Insert", "\x1b[2;3~", {0, 162}}, KeyCase{"Delete", "\x1b[3~", {0, 83}},
        KeyCase{"Shift+Delete", "\x1b[3;2~", {0, 83}}, KeyCase{"Ctrl+Delete", "\x1b[3;5~", {0, 147}},
        KeyCase{"Alt+Delete", "\x1b[3;3~", {0, 163}}, KeyCase{"Shift+Tab", "\x1b[Z", {0, 15}}));

// F1 to F10 run from 59 to 68, and a modifier shifts the whole row: 25 more for Shift, 35 for
// Ctrl, 45 for Alt, so F5 (63) becomes 88, 98 and 108. F11 and F12 lie outside that row. rxvt
// marks modifiers by the last byte instead: $ for Shift, ^ for Ctrl, @ for both. By the usual
// rules $ does not end a sequence, so a parser that waited for a proper final byte would swallow
// the 'a' typed after it.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, Keys,
    ::testing::Values(
        KeyCase{"F1", "\x1bOP", {0, 59}}, KeyCase{"F2", "\x1bOQ", {0, 60}},
        KeyCase{"F3", "\x1bOR", {0, 61}}, KeyCase{"F4", "\x1bOS", {0, 62}},
        KeyCase{"F1 rxvt", "\x1b[11~", {0, 59}}, KeyCase{"F4 rxvt", "\x1b[14~", {0, 62}},
        KeyCase{"F1 Linux console", "\x1b[[A", {0, 59}},
        KeyCase{"F5 Linux console", "\x1b[[E", {0, 63}}, KeyCase{"F5", "\x1b[15~", {0, 63}},
        KeyCase{"F6", "\x1b[17~", {0, 64}}, KeyCase{"F7", "\x1b[18~", {0, 65}},
        KeyCase{"F8", "\x1b[19~", {0, 66}}, KeyCase{"F9", "\x1b[20~", {0, 67}},
        KeyCase{"F10", "\x1b[21~", {0, 68}}, KeyCase{"F11", "\x1b[23~", {0, 133}},
        KeyCase{"F12", "\x1b[24~", {0, 134}},
        KeyCase{"Shift+F1", "\x1b[1;2P", {0, 84}}, KeyCase{"Ctrl+F1", "\x1b[1;5P", {0, 94}},
        KeyCase{"Alt+F1", "\x1b[1;3P", {0, 104}}, KeyCase{"Shift+F4", "\x1b[1;2S", {0, 87}},
        KeyCase{"Shift+F1 SS3 form", "\x1bO2P", {0, 84}},
        KeyCase{"Shift+F5", "\x1b[15;2~", {0, 88}}, KeyCase{"Ctrl+F5", "\x1b[15;5~", {0, 98}},
        KeyCase{"Alt+F5", "\x1b[15;3~", {0, 108}}, KeyCase{"Shift+F10", "\x1b[21;2~", {0, 93}},
        KeyCase{"Ctrl+F10", "\x1b[21;5~", {0, 103}}, KeyCase{"Alt+F10", "\x1b[21;3~", {0, 113}},
        KeyCase{"Shift+F12", "\x1b[24;2~", {0, 136}},
        KeyCase{"Shift+F5 rxvt, key after it kept", "\x1b[15$a", {0, 88, 'a'}},
        KeyCase{"Ctrl+F5 rxvt", "\x1b[15^", {0, 98}},
        KeyCase{"Ctrl+Shift+Delete rxvt", "\x1b[3@", {0, 147}},
        KeyCase{"Shift+Insert rxvt", "\x1b[2$", {0, 82}}));

// An LF right after a CR belongs to the same Enter, while repeated CRs or LFs each count. ESC and
// a character make an Alt key only if that character has an Alt code; a dot or Enter has none, so
// Escape and the character come out as two keys. Some literals are split, as in "\x1b" "a",
// because a hex escape would otherwise take the following hex digit into itself.
INSTANTIATE_TEST_SUITE_P(
    PlainBytes, Keys,
    ::testing::Values(
        KeyCase{"letters", "aZ 1", {'a', 'Z', ' ', '1'}}, KeyCase{"Enter as CR", "\r", {13}},
        KeyCase{"Enter as LF", "\n", {13}}, KeyCase{"CR LF is one Enter", "x\r\ny", {'x', 13, 'y'}},
        KeyCase{"two CRs are two Enters", "\r\r", {13, 13}},
        KeyCase{"LF LF are two Enters", "\n\n", {13, 13}},
        KeyCase{"Backspace as DEL", "\x7f", {8}}, KeyCase{"Backspace as BS", "\x08", {8}},
        KeyCase{"Tab", "\t", {9}}, KeyCase{"Ctrl+A", "\x01", {1}}, KeyCase{"Ctrl+Z", "\x1a", {26}},
        KeyCase{"Ctrl+C stays a byte here", "\x03", {3}}, KeyCase{"NUL dropped", std::string(1, '\0'), {}},
        KeyCase{"Escape alone", "\x1b", {27}}, KeyCase{"two Escapes", "\x1b\x1b", {27, 27}},
        KeyCase{"three Escapes", "\x1b\x1b\x1b", {27, 27, 27}},
        KeyCase{"Alt+x", "\x1bx", {0, 45}}, KeyCase{"Alt+X", "\x1bX", {0, 45}},
        KeyCase{"Alt+a", "\x1b" "a", {0, 30}}, KeyCase{"Alt+m", "\x1bm", {0, 50}},
        KeyCase{"Alt+q", "\x1bq", {0, 16}}, KeyCase{"Alt+z", "\x1bz", {0, 44}},
        KeyCase{"Alt+1", "\x1b" "1", {0, 120}}, KeyCase{"Alt+0", "\x1b" "0", {0, 129}},
        KeyCase{"Alt+O alone", "\x1bO", {0, 24}},
        KeyCase{"Escape then a dot", "\x1b.", {27, '.'}},
        KeyCase{"Escape then Enter", "\x1b\r", {27, 13}},
        KeyCase{"keys around a sequence", "a\x1b[Ab", {'a', 0, 72, 'b'}}));

// Characters are mapped back to their CP437 codes, so ä arrives as 0x84. Overlong forms must not
// pass as the short character they spell: C0 AF would be '/', and C0 80 would be 0, which together
// with the x after it would read as an extended key. ED A0 80 spells the surrogate U+D800, and F4
// 90 80 80 spells U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Keys,
    ::testing::Values(
        KeyCase{"umlauts", "äöüÄÖÜß", {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1}},
        KeyCase{"box drawing", "─║", {0xC4, 0xBA}}, KeyCase{"no-break space", "\xc2\xa0", {0xFF}},
        KeyCase{"no CP437 code: dropped", "a€b", {'a', 'b'}},
        KeyCase{"glyph of a control code: dropped, not Ctrl-C", "♥", {}},
        KeyCase{"glyph of 13: dropped, not Enter", "a♪b", {'a', 'b'}},
        KeyCase{"invalid bytes dropped", "\xff\xfe" "a", {'a'}},
        KeyCase{"broken character: the ASCII byte stays", "\xc3" "A", {'A'}},
        KeyCase{"overlong form dropped", "\xc0\xaf" "x", {'x'}},
        KeyCase{"overlong NUL dropped, no key 0", std::string("\xc0\x80" "x", 3), {'x'}},
        KeyCase{"overlong three bytes dropped", "\xe0\x80\xaf" "x", {'x'}},
        KeyCase{"surrogate dropped", "\xed\xa0\x80" "x", {'x'}},
        KeyCase{"past U+10FFFF dropped", "\xf4\x90\x80\x80" "x", {'x'}},
        KeyCase{"four-byte character dropped", "\xf0\x9f\x98\x80", {}}));

// A second ESC in front means Alt only when the rest turns out to be a key with an Alt code;
// otherwise the first ESC must come out as Escape and not vanish with the sequence. In the X10
// case the three bytes after ESC [ M belong to the report and must not show up as a space, '#' and
// '%'.
INSTANTIATE_TEST_SUITE_P(
    NotKeys, Keys,
    ::testing::Values(KeyCase{"device attributes reply", "\x1b[?1;2c", {}},
                      KeyCase{"focus in", "\x1b[I", {}}, KeyCase{"unknown tilde key", "\x1b[99~", {}},
                      KeyCase{"wheel", "\x1b[<64;1;1M", {}},
                      KeyCase{"sequence broken off by a control byte", "\x1b[1;\r", {13}},
                      // Escape typed just before what is no key stays Escape.
                      KeyCase{"Escape, then a mouse report", "\x1b\x1b[<35;10;5M", {27}},
                      KeyCase{"Escape, then an X10 report", "\x1b\x1b[M #%", {27}},
                      KeyCase{"Escape, then a reply", "\x1b\x1b[?1;2c", {27}},
                      KeyCase{"Escape, then an unknown key", "\x1b\x1b[99~", {27}},
                      KeyCase{"Escape, then a broken sequence", "\x1b\x1b[1;\r", {27, 13}},
                      KeyCase{"Escape, then keypad Enter", "\x1b\x1bOM", {27, 13}}));

TEST(InputParserTiming, LoneEscapeWaitsForItsTimeout) {
  InputParser p;
  std::vector<InputEvent> out;
  p.feed("\x1b", 100, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(p.deadline().has_value());
  // The deadline is a point in time on the caller's clock, not a span: the time of the feed plus
  // the timeout.
  EXPECT_EQ(*p.deadline(), 100 + InputParser::kEscTimeoutMs);
  // One millisecond early nothing may come out; the deadline itself already counts as expired.
  p.tick(100 + InputParser::kEscTimeoutMs - 1, out);
  EXPECT_TRUE(out.empty());
  p.tick(100 + InputParser::kEscTimeoutMs, out);
  EXPECT_EQ(keys_of(out), (std::vector<int>{27}));
  EXPECT_FALSE(p.deadline().has_value());
}

// This test and the next one bound the timeout from both sides: a letter 25 ms after ESC is a key
// of its own, one 5 ms after it makes Alt. kEscTimeoutMs must therefore stay above 5 and not
// exceed 25.
TEST(InputParserTiming, EscapeThenLateLetterIsTwoKeys) {
  InputParser p;
  std::vector<InputEvent> out;
  p.feed("\x1b", 0, out);
  p.feed("x", 25, out);  // no tick in between: the feed lets the timeout run first
  EXPECT_EQ(keys_of(out), (std::vector<int>{27, 'x'}));
}

TEST(InputParserTiming, EscapeThenQuickLetterIsAlt) {
  InputParser p;
  std::vector<InputEvent> out;
  p.feed("\x1b", 0, out);
  p.feed("x", 5, out);
  EXPECT_EQ(keys_of(out), (std::vector<int>{0, 45}));
}

// No tick or finish follows the reads, so the keys must come from the feeds alone. ESC O waits
// here for 100 ms and still becomes F1, and a half-read UTF-8 character survives a gap of 600 ms
// between two bytes.
TEST(InputParserTiming, SequenceSplitAcrossReads) {
  struct Split {
    std::vector<std::pair<std::string, std::uint64_t>> reads;
    std::vector<int> keys;
  };
  const Split cases[] = {
      {{{"\x1b", 0}, {"[", 5}, {"A", 10}}, {0, 72}},
      // Once "ESC [" came, only the long sequence timeout applies.
      {{{"\x1b[", 0}, {"1;5", 100}, {"A", 200}}, {0, 141}},
      {{{"\x1bO", 0}, {"P", 100}}, {0, 59}},
      {{{"\x1b[1", 0}, {"5~", 3}}, {0, 63}},
      {{{"\xc3", 0}, {"\xa4", 300}}, {0x84}},
      {{{"\xe2", 0}, {"\x94", 300}, {"\x80", 900}}, {0xC4}},
      {{{"\x1b[<0;1", 0}, {"0;5M", 2}, {"q", 3}}, {'q'}},
  };
  for (const auto& c : cases) {
    InputParser p;
    std::vector<InputEvent> out;
    // The times count from the start of the case, not from the read before.
    for (const auto& [bytes, at] : c.reads) p.feed(bytes, at, out);
    EXPECT_EQ(keys_of(out), c.keys) << c.reads[0].first;
  }
}

TEST(InputParserTiming, UnfinishedSequenceIsDroppedAfterItsTimeout) {
  InputParser p;
  std::vector<InputEvent> out;
  p.feed("\x1b[1;", 0, out);
  p.tick(InputParser::kSequenceTimeoutMs - 1, out);
  // The feed drops the expired sequence before it looks at its own bytes. Were the sequence still
  // open, the A would end it as an arrow key instead of arriving as a letter.
  p.feed("A", InputParser::kSequenceTimeoutMs, out);
  EXPECT_EQ(keys_of(out), (std::vector<int>{'A'}));
}

// With no more input to come, finish() settles what is pending without waiting for a timeout: a
// lone ESC is a key, an unfinished sequence is nothing. The parser can be fed again afterwards, as
// the second half does.
TEST(InputParserTiming, EndOfInputTurnsPendingEscapeIntoEscape) {
  InputParser p;
  std::vector<InputEvent> out;
  p.feed("a\x1b", 0, out);
  p.finish(out);
  EXPECT_EQ(keys_of(out), (std::vector<int>{'a', 27}));
  // The parser appends to the vector and leaves what is there, so the first two keys have to be
  // cleared before the check for empty.
  out.clear();
  p.feed("\x1b[1;", 0, out);
  p.finish(out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(p.deadline().has_value());
}

// Neither tick nor finish is called, so a report has to be complete as soon as its last byte is
// fed. Keys among the events are passed over.
std::vector<MouseReport> mice(const std::string& bytes) {
  InputParser p;
  std::vector<InputEvent> out;
  p.feed(bytes, 0, out);
  std::vector<MouseReport> m;
  for (const auto& e : out)
    if (e.kind == InputEvent::Kind::Mouse) m.push_back(e.mouse);
  return m;
}

// For a wheel report, press and release are both false and the button holds the direction: 0 up, 1
// down, 2 left, 3 right.
MouseReport report(int button, bool press, bool release, bool motion, bool wheel, int col, int row,
                   bool shift = false) {
  MouseReport m;
  m.shift = shift;
  m.button = button;
  m.press = press;
  m.release = release;
  m.motion = motion;
  m.wheel = wheel;
  m.col = col;
  m.row = row;
  return m;
}

TEST(InputParserMouse, SgrReports) {
  struct Case {
    std::string bytes;
    MouseReport want;
  };
  // The code is a sum: the button in the low two bits, then 4 for Shift, 16 for Ctrl, 32 for
  // motion and 64 for the wheel. So 35 is motion with button 3, meaning none held, and 69 is wheel
  // down with Shift. A final M is a press and m a release that still names its button; the X10
  // form cannot name it and reports 3. Columns and rows count from 1.
  const Case cases[] = {
      {"\x1b[<0;10;5M", report(0, true, false, false, false, 10, 5)},
      {"\x1b[<0;10;5m", report(0, false, true, false, false, 10, 5)},
      {"\x1b[<2;3;4M", report(2, true, false, false, false, 3, 4)},
      {"\x1b[<1;80;25M", report(1, true, false, false, false, 80, 25)},
      {"\x1b[<32;11;5M", report(0, false, false, true, false, 11, 5)},
      {"\x1b[<35;12;6M", report(3, false, false, true, false, 12, 6)},
      {"\x1b[<16;2;2M", report(0, true, false, false, false, 2, 2)},  // with Ctrl
      {"\x1b[<65;1;1M", report(1, false, false, false, true, 1, 1)},
      // The wheel: 64 up, 65 down, 66 left, 67 right; 4 added with Shift.
      {"\x1b[<64;7;3M", report(0, false, false, false, true, 7, 3)},
      {"\x1b[<66;7;3M", report(2, false, false, false, true, 7, 3)},
      {"\x1b[<67;7;3M", report(3, false, false, false, true, 7, 3)},
      {"\x1b[<68;7;3M", report(0, false, false, false, true, 7, 3, true)},
      {"\x1b[<69;7;3M", report(1, false, false, false, true, 7, 3, true)},
      {"\x1b[<4;2;2M", report(0, true, false, false, false, 2, 2, true)},  // Shift with a click
      {"\x1b[<0;200;100M", report(0, true, false, false, false, 200, 100)},
      // The old X10 form: ESC [ M and three bytes of value + 32.
      {std::string("\x1b[M") + char(32 + 0) + char(32 + 10) + char(32 + 5),
       report(0, true, false, false, false, 10, 5)},
      {std::string("\x1b[M") + char(32 + 3) + char(32 + 10) + char(32 + 5),
       report(3, false, true, false, false, 10, 5)},
      // The Linux console reports the wheel in the old form too.
      {std::string("\x1b[M") + char(32 + 65) + char(32 + 10) + char(32 + 5),
       report(1, false, false, false, true, 10, 5)},
  };
  for (const auto& c : cases) {
    auto got = mice(c.bytes);
    // Stops here if nothing was decoded, since got[0] below needs an element. The message leaves
    // off the leading ESC, so that a failure does not send a live sequence to the terminal.
    ASSERT_EQ(got.size(), 1u) << c.bytes.substr(1);
    EXPECT_EQ(got[0], c.want) << c.bytes.substr(1);
  }
}

TEST(InputParserMouse, MalformedReportsAreDropped) {
  // In turn: the row is missing, the column is 0 although counting starts at 1, the button is not
  // a number, and there is one number too many. The check covers mouse reports alone, not keys
  // that might come from the leftover bytes.
  for (std::string bad : {"\x1b[<0;10M", "\x1b[<0;0;5M", "\x1b[<a;1;1M", "\x1b[<0;1;1;1M"})
    EXPECT_TRUE(mice(bad).empty()) << bad.substr(1);
}

// Keys and reports share a single event list, so their order in it is the order in which they were
// typed and clicked.
TEST(InputParserMouse, KeysAroundReportsKeepTheirOrder) {
  InputParser p;
  std::vector<InputEvent> out;
  p.feed("a\x1b[<0;1;1Mb\x1b[<0;1;1m", 0, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].code, 'a');
  EXPECT_EQ(out[1].kind, InputEvent::Kind::Mouse);
  EXPECT_EQ(out[2].code, 'b');
  EXPECT_TRUE(out[3].mouse.release);
}

// The digits run from 120 for '1' to 128 for '9', with '0' after them at 129. A result of 0 means
// the character has no Alt code, which is the case behind "Escape then a dot" above.
TEST(AltScanCode, DigitsAndSigns) {
  EXPECT_EQ(alt_scan_code('9'), 128);
  EXPECT_EQ(alt_scan_code('-'), 130);
  EXPECT_EQ(alt_scan_code('='), 131);
  EXPECT_EQ(alt_scan_code('.'), 0);
}

}  // namespace
}  // namespace kal
