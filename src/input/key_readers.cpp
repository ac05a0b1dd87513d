// The readers of the line editor, the file browser and the command keys,
// the shared last key, the keyboard flush and the user abort hook.
#include "input/keys.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"

namespace kal {

// How the last field or list ended, and who ends the program on Escape.
struct KeyState {
  std::uint8_t last_key = 0;
  AbortHook abort = nullptr;
};

namespace {

constexpr int kUserAbortCode = 2;

KeyState& key_state() { return pc().records.keys.get(); }

}  // namespace

std::uint8_t last_key() { return key_state().last_key; }
void set_last_key(std::uint8_t k) { key_state().last_key = k; }

EditKey read_editing_key() {
  set_last_key(0);
  bool extended = false;
  std::uint8_t key = wait_for_input();
  if (key == 0) {
    key = pc().kbd.read_key();
    extended = true;
  }
  if (mouse_arrow()) extended = true;
  // Escape ends every field, so it is treated like an extended key.
  if (key == key::kEscape) extended = true;
  if (extended) set_last_key(key);
  return {extended, key};
}

std::uint8_t read_command_key() {
  std::uint8_t key;
  // A burst of keys or of mouse motion yields only its last key, so held
  // keys do not run ahead. Keys from a script all count: there, everything
  // waiting is one burst.
  const bool script = pc().kbd.scripted();
  do {
    hide_cursor();
    key = wait_for_input();
  } while (!script && input_pending());
  underline_cursor();
  return key;
}

// Typeahead is dropped so that it cannot answer what the user has not seen
// yet; a script's keys are its plan and stay.
void flush_keyboard() {
  Keyboard& k = pc().kbd;
  if (k.scripted()) return;
  while (k.key_available()) k.read_key();
}

void set_user_abort(AbortHook hook) { key_state().abort = hook; }

void user_abort_now() {
  if (AbortHook hook = key_state().abort) hook();
  halt(kUserAbortCode);  // the hook does not return; this is the fallback
}

}  // namespace kal
