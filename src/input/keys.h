#pragma once
// The key readers of the dialogues: keyboard plus the mouse as a second
// keyboard (left button Enter, right Escape, motion the arrows), the shared
// last key, the keyboard flush and the "J/N [ ]" prompt.
#include <cstdint>

namespace kal {

void detect_mouse();
void setup_mouse();
bool mouse_present();
bool input_pending();
std::uint8_t wait_for_input();
// True when the last wait for input returned an arrow key made by the mouse
// (the bare scan code, told apart from the letters H, K, M and P).
bool mouse_arrow();

struct EditKey {
  bool extended;
  std::uint8_t key;
};
EditKey read_editing_key();
std::uint8_t read_command_key();
void flush_keyboard();
char yes_no_prompt();  // 'J' or 'N'

std::uint8_t last_key();
void set_last_key(std::uint8_t k);

// The user abort lives in the main flow; the short input calls it through
// this hook so that input does not depend on the application.
using AbortHook = void (*)();
void set_user_abort(AbortHook hook);
[[noreturn]] void user_abort_now();

}  // namespace kal
