#include "platform/terminal/input_parser.h"

#include <array>

#include "platform/cp437.h"

namespace kal {

namespace {

// A key of the terminal's CSI or SS3 sequences and its PC scan codes with
// each modifier. `number` is the first parameter of "CSI n ~" keys, 0 for
// keys told by their final letter.
struct KeyRow {
  char final;
  int number;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr KeyRow kKeys[] = {
    {'A', 0, 72, 72, 141, 152},  // Up
    {'B', 0, 80, 80, 145, 160},  // Down
    {'C', 0, 77, 77, 116, 157},  // Right
    {'D', 0, 75, 75, 115, 155},  // Left
    {'H', 0, 71, 71, 119, 151},  // Home
    {'F', 0, 79, 79, 117, 159},  // End
    {'P', 0, 59, 84, 94, 104},   // F1
    {'Q', 0, 60, 85, 95, 105},   // F2
    {'R', 0, 61, 86, 96, 106},   // F3
    {'S', 0, 62, 87, 97, 107},   // F4
    {'Z', 0, 15, 15, 15, 15},    // Shift+Tab
    {'~', 1, 71, 71, 119, 151},  // Home (VT220)
    {'~', 7, 71, 71, 119, 151},  // Home (rxvt)
    {'~', 4, 79, 79, 117, 159},  // End (VT220)
    {'~', 8, 79, 79, 117, 159},  // End (rxvt)
    {'~', 2, 82, 82, 146, 162},  // Insert
    {'~', 3, 83, 83, 147, 163},  // Delete
    {'~', 5, 73, 73, 132, 153},  // PgUp
    {'~', 6, 81, 81, 118, 161},  // PgDn
    {'~', 11, 59, 84, 94, 104},  // F1 (rxvt)
    {'~', 12, 60, 85, 95, 105},  // F2
    {'~', 13, 61, 86, 96, 106},  // F3
    {'~', 14, 62, 87, 97, 107},  // F4
    {'~', 15, 63, 88, 98, 108},  // F5
    {'~', 17, 64, 89, 99, 109},  // F6
    {'~', 18, 65, 90, 100, 110},  // F7
    {'~', 19, 66, 91, 101, 111},  // F8
    {'~', 20, 67, 92, 102, 112},  // F9
    {'~', 21, 68, 93, 103, 113},  // F10
    {'~', 23, 133, 135, 137, 139},  // F11
    {'~', 24, 134, 136, 138, 140},  // F12
};

// xterm's modifier parameter is 1 + shift*1 + alt*2 + ctrl*4 + meta*8.
std::uint8_t with_modifier(const KeyRow& k, int mod, bool alt_prefix) {
  int bits = mod > 1 ? mod - 1 : 0;
  if (alt_prefix) bits |= 2;
  if (bits & 4) return k.ctrl;
  if (bits & (2 | 8)) return k.alt;
  if (bits & 1) return k.shift;
  return k.plain;
}

const KeyRow* find_key(char final, int number) {
  for (const auto& k : kKeys)
    if (k.final == final && k.number == number) return &k;
  return nullptr;
}

InputEvent ch(std::uint8_t c) { return {InputEvent::Kind::Char, c, {}}; }
InputEvent ext(std::uint8_t scan) { return {InputEvent::Kind::Extended, scan, {}}; }

// Parameters of a sequence: numbers split at ';', an empty one counts 0.
// False when anything but digits and ';' is among them.
bool numbers(std::string_view s, std::array<int, 4>& v, int& count) {
  v = {0, 0, 0, 0};
  count = s.empty() ? 0 : 1;
  for (char c : s) {
    if (c == ';') {
      if (count == 4) return false;
      ++count;
    } else if (c >= '0' && c <= '9') {
      if (count > 4) return false;
      int& n = v[count - 1];
      if (n < 100000) n = n * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return count <= 4;
}

MouseReport decode_mouse(int b, int col, int row, bool released) {
  MouseReport m;
  m.col = col;
  m.row = row;
  m.wheel = (b & 64) != 0;
  m.motion = (b & 32) != 0;
  m.shift = (b & 4) != 0;
  m.button = b & 3;
  if (released) {
    m.release = true;
  } else if (!m.wheel && !m.motion) {
    if (m.button == 3)
      m.release = true;  // X10: "some button went up"
    else
      m.press = true;
  }
  return m;
}

}  // namespace

std::uint8_t alt_scan_code(std::uint8_t c) {
  static constexpr std::uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                31, 20, 22, 47, 17, 45, 21, 44};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

void InputParser::feed(std::string_view bytes, std::uint64_t now, std::vector<InputEvent>& out) {
  tick(now, out);
  for (char c : bytes) byte(static_cast<std::uint8_t>(c), now, out);
}

std::optional<std::uint64_t> InputParser::deadline() const {
  switch (state_) {
    case State::Ground:
      return std::nullopt;
    case State::Esc:
      return since_ + kEscTimeoutMs;
    default:
      return since_ + kSequenceTimeoutMs;
  }
}

void InputParser::tick(std::uint64_t now, std::vector<InputEvent>& out) {
  auto d = deadline();
  if (!d || now < *d) return;
  if (state_ == State::Esc) {
    escapes(out);
  } else {
    prefix_was_escape(out);
    // ESC O and nothing more: Alt+O, not the start of a keypad sequence.
    if (state_ == State::Ss3 && seq_len_ == 0) out.push_back(ext(alt_scan_code('O')));
  }
  state_ = State::Ground;
}

void InputParser::finish(std::vector<InputEvent>& out) {
  if (state_ == State::Esc)
    escapes(out);
  else if (state_ != State::Ground)
    prefix_was_escape(out);
  state_ = State::Ground;
  utf8_.reset();
}

// An ESC before a sequence that was no key (a mouse report, a reply, an
// unknown or broken sequence) was the Escape key itself.
void InputParser::prefix_was_escape(std::vector<InputEvent>& out) {
  if (double_esc_) out.push_back(ch(27));
  double_esc_ = false;
}

void InputParser::escapes(std::vector<InputEvent>& out) {
  out.push_back(ch(27));
  if (double_esc_) out.push_back(ch(27));
  double_esc_ = false;
  state_ = State::Ground;
}

void InputParser::byte(std::uint8_t b, std::uint64_t now, std::vector<InputEvent>& out) {
  switch (state_) {
    case State::Ground:
      ground(b, now, out);
      return;

    case State::Esc:
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::Csi : State::Ss3;
        seq_len_ = 0;
        since_ = now;
        return;
      }
      if (b == 27) {
        if (double_esc_) out.push_back(ch(27));  // a third ESC: the first was a key
        double_esc_ = true;
        since_ = now;
        return;
      }
      if (std::uint8_t scan = alt_scan_code(b)) {
        if (double_esc_) out.push_back(ch(27));
        double_esc_ = false;
        state_ = State::Ground;
        out.push_back(ext(scan));
        return;
      }
      // Escape, then an ordinary key that came along in the same moment.
      escapes(out);
      ground(b, now, out);
      return;

    case State::Csi:
    case State::Ss3:
      if (state_ == State::Csi && seq_len_ == 0 && b == '[') {
        state_ = State::LinuxF;
        return;
      }
      if (state_ == State::Csi && seq_len_ == 0 && b == 'M') {
        state_ = State::X10;
        return;
      }
      // rxvt ends its shifted "CSI n" keys with "$", which is no final byte
      // otherwise: taken as one, so the key after it is not swallowed.
      if (state_ == State::Csi && b == '$' && seq_len_ > 0 && seq_[0] >= '0' && seq_[0] <= '9') {
        state_ = State::Ground;
        csi_final(b, out);
        prefix_was_escape(out);
        return;
      }
      if (b >= 0x20 && b <= 0x3F) {
        if (seq_len_ == sizeof seq_) {  // no key is this long: garbage
          state_ = State::Ground;
          prefix_was_escape(out);
          return;
        }
        seq_[seq_len_++] = static_cast<char>(b);
        return;
      }
      if (b >= 0x40 && b <= 0x7E) {
        State s = state_;
        state_ = State::Ground;
        if (s == State::Csi)
          csi_final(b, out);
        else
          ss3_final(b, out);
        prefix_was_escape(out);
        return;
      }
      // A control byte breaks the sequence off; the byte itself counts.
      state_ = State::Ground;
      prefix_was_escape(out);
      ground(b, now, out);
      return;

    case State::LinuxF:
      // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
      state_ = State::Ground;
      if (b >= 'A' && b <= 'E') {
        if (const KeyRow* k = find_key('~', b == 'E' ? 15 : 11 + (b - 'A')))
          out.push_back(ext(with_modifier(*k, 1, double_esc_)));
        double_esc_ = false;
        return;
      }
      prefix_was_escape(out);
      if (b < 0x20 || b >= 0x80) ground(b, now, out);
      return;

    case State::X10:
      // The old mouse report: ESC [ M and three bytes, each value + 32.
      seq_[seq_len_++] = static_cast<char>(b);
      if (seq_len_ == 3) {
        state_ = State::Ground;
        prefix_was_escape(out);
        int v[3];
        for (int i = 0; i < 3; ++i) v[i] = static_cast<std::uint8_t>(seq_[i]) - 32;
        if (v[1] >= 1 && v[2] >= 1) {
          InputEvent e;
          e.kind = InputEvent::Kind::Mouse;
          e.mouse = decode_mouse(v[0], v[1], v[2], false);
          out.push_back(e);
        }
      }
      return;
  }
}

void InputParser::ground(std::uint8_t b, std::uint64_t now, std::vector<InputEvent>& out) {
  bool after_cr = last_cr_;
  last_cr_ = false;
  // An ASCII byte that breaks off an unfinished character counts by itself.
  if ((b >= 0x80 || utf8_.pending()) && typed(b, out)) return;
  switch (b) {
    case 27:
      state_ = State::Esc;
      since_ = now;
      double_esc_ = false;
      return;
    case 13:
      last_cr_ = true;
      out.push_back(ch(13));
      return;
    case 10:
      if (!after_cr) out.push_back(ch(13));
      return;
    case 127:
    case 8:
      out.push_back(ch(8));
      return;
    case 0:
      return;
    default:
      out.push_back(ch(b));
  }
}

// A byte of a typed character: true when it is taken (a part of one, or
// unreadable and dropped), false for an ASCII byte that broke off the
// character before it (which is dropped).
bool InputParser::typed(std::uint8_t b, std::vector<InputEvent>& out) {
  char32_t u = 0;
  Utf8Decoder::Step step = utf8_.feed(b, u);
  if (step == Utf8Decoder::Step::broken) {
    if (b < 0x80) return false;
    step = utf8_.feed(b, u);  // the start of the next one
  }
  if (step == Utf8Decoder::Step::done) {
    // A character without a CP437 code is dropped, and so is one whose
    // code is a control code: typed text never becomes a control key
    // (the glyph of 13 is no Enter, U+2665 no Ctrl-C).
    const int c = unicode_to_cp437(u);
    if (c >= 32) out.push_back(ch(static_cast<std::uint8_t>(c)));
  }
  return true;
}

void InputParser::csi_final(std::uint8_t final, std::vector<InputEvent>& out) {
  std::string_view params(seq_, seq_len_);
  if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) {
    std::array<int, 4> v;
    int n = 0;
    prefix_was_escape(out);
    if (!numbers(params.substr(1), v, n) || n != 3 || v[1] < 1 || v[2] < 1) return;
    InputEvent e;
    e.kind = InputEvent::Kind::Mouse;
    e.mouse = decode_mouse(v[0], v[1], v[2], final == 'm');
    out.push_back(e);
    return;
  }
  std::array<int, 4> v;
  int n = 0;
  if (!numbers(params, v, n)) return;  // private modes, replies: not keys
  const KeyRow* k = nullptr;
  int mod = 1;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    k = find_key('~', v[0]);
    if (n >= 2) mod = v[1];
    // rxvt tells the modifier by the final byte: $ Shift, ^ Ctrl, @ both.
    if (final == '$') mod = 2;
    if (final == '^') mod = 5;
    if (final == '@') mod = 6;
  } else {
    k = find_key(static_cast<char>(final), 0);
    if (n >= 2) mod = v[1];
  }
  if (k) {
    out.push_back(ext(with_modifier(*k, mod, double_esc_)));
    double_esc_ = false;
  }
}

void InputParser::ss3_final(std::uint8_t final, std::vector<InputEvent>& out) {
  if (final == 'M') {  // keypad Enter in application mode
    prefix_was_escape(out);
    out.push_back(ch(13));
    return;
  }
  std::array<int, 4> v;
  int n = 0;
  if (!numbers(std::string_view(seq_, seq_len_), v, n)) return;
  // Some terminals send the modifier as the only SS3 parameter (ESC O 5 A).
  int mod = n >= 2 ? v[1] : (n == 1 ? v[0] : 1);
  if (final == '~') return;
  if (const KeyRow* k = find_key(static_cast<char>(final), 0)) {
    out.push_back(ext(with_modifier(*k, mod, double_esc_)));
    double_esc_ = false;
  }
}

}  // namespace kal
