#include "platform/host_clock.h"

#include <poll.h>

#include <chrono>

#include "platform/terminal/signals.h"

namespace kal {

std::uint64_t monotonic_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void HostClock::delay(int ms) {
  if (silent_tone && silent_tone()) {
    if (host::signal_pending()) host::service();
    return;
  }
  if (before_wait) before_wait();
  host::service();
  std::uint64_t until = monotonic_ms() + static_cast<std::uint64_t>(ms > 0 ? ms : 0);
  // Sleep on the self-pipe, so a signal cuts the wait short and is served.
  for (;;) {
    std::uint64_t now = monotonic_ms();
    if (now >= until) break;
    struct pollfd p = {host::wake_fd(), POLLIN, 0};
    int n = ::poll(&p, p.fd >= 0 ? 1 : 0, static_cast<int>(until - now));
    if (n > 0) host::service();
  }
}

}  // namespace kal
