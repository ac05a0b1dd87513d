// The readers of the line editor, the file browser and the command keys,
// the shared last key, the keyboard flush and the user abort hook.
#include "input/keys.h"
#include "platform/pc.h"
#include "screen/colours.h"

namespace kal {

namespace {
std::uint8_t g_last_key = 0;
AbortHook g_abort = nullptr;
constexpr int kUserAbortCode = 2;
}  // namespace

std::uint8_t last_key() { return g_last_key; }
void set_last_key(std::uint8_t k) { g_last_key = k; }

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
  if (key == 27) extended = true;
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

void set_user_abort(AbortHook hook) { g_abort = hook; }

void user_abort_now() {
  if (g_abort) g_abort();
  halt(kUserAbortCode);  // the hook does not return; this is the fallback
}

}  // namespace kal
