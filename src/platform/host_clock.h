#pragma once
// Real time on the host. A delay sleeps in the input waiter, which draws
// the screen first (the program is about to wait) and serves Ctrl-Break
// and window resizes. The wait of a tone that cannot sound takes no time.
#include <cstdint>
#include <functional>

#include "platform/devices.h"

namespace kal {

class InputWaiter;

// Milliseconds of a monotonic clock.
std::uint64_t monotonic_ms();

class HostClock : public Clock {
 public:
  explicit HostClock(InputWaiter& input) : input_(input) {}
  void delay(int ms) override;
  std::uint64_t now_ms() override { return monotonic_ms(); }
  // True while a tone is on that nobody hears.
  std::function<bool()> silent_tone;

 private:
  InputWaiter& input_;
};

}  // namespace kal
