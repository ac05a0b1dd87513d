#pragma once
// Sound on the host: tones on the Linux console's speaker where the
// terminal is a Linux virtual console that lets us drive it, silence
// elsewhere; the bell is BEL written to the terminal (nothing in plain mode).
#include "platform/devices.h"

namespace kal {

class HostSpeaker : public Speaker {
 public:
  // tty_fd: the terminal in terminal mode, -1 in plain mode.
  explicit HostSpeaker(int tty_fd);
  ~HostSpeaker() override;
  HostSpeaker(const HostSpeaker&) = delete;
  HostSpeaker& operator=(const HostSpeaker&) = delete;

  void sound(int hz) override;
  void nosound() override;
  void bell() override;
  bool audible() const override { return console_; }
  bool has_tones() const { return console_; }
  // A tone is on that nobody hears: its wait need not be waited.
  bool silent_tone() const { return tone_on_ && !console_; }

 private:
  int fd_;
  bool console_ = false;
  bool sounding_ = false;
  bool tone_on_ = false;  // sound() came, nosound() not yet
};

// Stops a tone from a crash or signal handler (async-signal-safe).
void speaker_emergency_stop();

}  // namespace kal
