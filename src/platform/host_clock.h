#pragma once
// Real time on the host. A delay draws the screen first (the program is
// about to wait) and is a safe point for Ctrl-Break and window resizes.
// The wait of a tone that cannot sound takes no time.
#include <cstdint>
#include <functional>

#include "platform/devices.h"

namespace kal {

// Milliseconds of a monotonic clock.
std::uint64_t monotonic_ms();

class HostClock : public Clock {
 public:
  void delay(int ms) override;
  std::uint64_t now_ms() override { return monotonic_ms(); }
  // Runs before every wait: draws the screen.
  std::function<void()> before_wait;
  // True while a tone is on that nobody hears.
  std::function<bool()> silent_tone;
};

}  // namespace kal
