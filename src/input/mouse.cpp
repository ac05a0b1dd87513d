// The mouse as a second keyboard: left button Enter, right button Escape,
// motion the four arrow keys (in a terminal the wheel makes the motion).
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "input/keys.h"

namespace kal {

// The mouse of one machine: none until detect mouse finds one.
struct MouseState {
  bool present = false;
  MouseMotion motion;  // the counts of the most recent read
  bool arrow = false;  // the last key was an arrow made by the mouse
};

namespace {

MouseState& mouse_state() { return pc().records.mouse.get(); }

void read_motion_counters() { mouse_state().motion = pc().mouse.read_motion(); }

bool moved() { return mouse_state().motion.horizontal != 0 || mouse_state().motion.vertical != 0; }

// The driver refuses ratios outside 1..32767, so such a call is not made.
void set_mickey_ratio(int h, int v) {
  if (h >= 1 && h <= 32767 && v >= 1 && v <= 32767) pc().mouse.set_mickey_ratio(h, v);
}

constexpr std::uint8_t kNoMouseKey = 32;  // the mouse produced nothing
constexpr int kMouseKeyPauseMs = 100;     // about ten mouse keys a second

}  // namespace

void detect_mouse() { mouse_state().present = pc().mouse.installed(); }

bool mouse_present() { return mouse_state().present; }

bool mouse_arrow() { return mouse_state().arrow; }

void setup_mouse() {
  mouse_state().arrow = false;
  if (!mouse_state().present) return;
  MouseDriver& m = pc().mouse;
  m.set_position(312, 80);
  m.set_horizontal_limits(8, 624);
  m.set_vertical_limits(8, 192);
  m.set_double_speed(2048);
  set_mickey_ratio(512, 256);
}

bool input_pending() {
  bool mouse = false;
  if (mouse_state().present) {
    read_motion_counters();
    mouse = moved();
  }
  return mouse || pc().kbd.key_available();
}

std::uint8_t wait_for_input() {
  MouseState& s = mouse_state();
  Pc& m = pc();
  s.arrow = false;
  std::uint8_t key = kNoMouseKey;
  m.con.flush();  // the screen is shown while the program waits
  if (s.present) {
    MouseStatus status;
    // The 1 ms poll: one wait on the input, which the keys and the mouse
    // reports share, so the program sleeps until something happens.
    do {
      m.kbd.await_input(true);
      read_motion_counters();
      status = m.mouse.position_and_buttons();
    } while (status.buttons == 0 && !m.kbd.key_available() && !moved());
    std::uint16_t buttons = m.mouse.button_press_info(0xFFFF).buttons;
    // Each later rule wins: motion over buttons, vertical over horizontal,
    // the right button over the left.
    if (buttons & 1) key = key::kEnter;
    if (buttons & 2) key = key::kEscape;
    if (s.motion.horizontal < 0) key = scan::kLeft;
    if (s.motion.horizontal > 0) key = scan::kRight;
    if (s.motion.vertical < 0) key = scan::kUp;
    if (s.motion.vertical > 0) key = scan::kDown;
    s.arrow = scan::is_arrow(key);
  }
  if (key == kNoMouseKey) return m.kbd.read_key();
  m.clock.delay(kMouseKeyPauseMs);
  return key;
}

}  // namespace kal
