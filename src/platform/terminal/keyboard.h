#pragma once
// The keyboard on the host, for both modes: the keys that the input
// waiter (input_waiter.h) took from stdin, an extended key as 0 and then
// its scan code. When the input has ended (plain mode), no key is
// available, every read yields Escape and ended() is true, so nothing
// waits forever.
#include <cstdint>

#include "platform/devices.h"

namespace kal {

class InputWaiter;

class HostKeyboard : public Keyboard {
 public:
  explicit HostKeyboard(InputWaiter& input) : input_(input) {}

  bool key_available() override;
  std::uint8_t read_key() override;
  bool wait_input(int ms) override;
  void await_input(bool mouse) override;
  bool ended() const override;
  bool scripted() const override;

 private:
  InputWaiter& input_;
};

}  // namespace kal
