/*
 * Reads the host's steady clock in milliseconds and turns program delays into waiter sleeps.
 */
#include "platform/host_clock.h"

#include <chrono>

#include "platform/terminal/input_waiter.h"
#include "platform/terminal/signals.h"

namespace kal {

std::uint64_t monotonic_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void HostClock::delay(int ms) {
  if (silent_tone && silent_tone()) {
    // Skipping the sleep also skips the waiter, so a pending signal is served here.
    if (host::signal_pending()) host::service();
    return;
  }
  input_.sleep(ms);
}

}  // namespace kal
