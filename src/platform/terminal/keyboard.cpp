/*
 * Answers key polls, blocking reads and timed waits from the shared InputWaiter, which holds all
 * the state, looping around its wait() because one return does not promise a key.
 */
#include "platform/terminal/keyboard.h"

#include <unistd.h>

#include "platform/host_clock.h"
#include "platform/terminal/input_waiter.h"
#include "platform/terminal/signals.h"

namespace kal {

bool HostKeyboard::key_available() {
  if (!input_.has_key()) {
    input_.wait(0);
  } else {
    // No wait runs when a key is already queued, so a program that only polls reaches its safe
    // point here.
    host::service();
  }
  return input_.has_key();
}

std::uint8_t HostKeyboard::read_key() {
  while (!input_.has_key()) {
    if (input_.ended()) {
      // A pending armed break ends the program here, before Escape is handed out.
      host::service();
      return 27;
    }
    input_.wait(-1);
  }
  host::service();
  return input_.next_key();
}

bool HostKeyboard::ended() const { return input_.ended(); }

bool HostKeyboard::scripted() const { return ::isatty(input_.fd()) == 0; }

void HostKeyboard::await_input(bool mouse) {
  for (;;) {
    if (input_.take_resize()) return;
    if (input_.has_key() || (mouse && input_.mouse_has_input())) return;
    if (input_.input_over()) {
      host::service();
      return;
    }
    // Blocks until bytes come (or a pending ESC's timeout), or a signal
    // wakes it; a resize is served inside and ends the wait.
    input_.wait(-1);
  }
}

bool HostKeyboard::wait_input(int ms) {
  if (input_.has_key()) return true;
  std::uint64_t until = monotonic_ms() + static_cast<std::uint64_t>(ms > 0 ? ms : 0);
  for (;;) {
    std::uint64_t now = monotonic_ms();
    // The rest is recomputed after each early wake: of 50 ms, a wake after 20 leaves 30.
    int left = now < until ? static_cast<int>(until - now) : 0;
    if (input_.wait(left)) return true;
    if (monotonic_ms() >= until) return false;
  }
}

}  // namespace kal
