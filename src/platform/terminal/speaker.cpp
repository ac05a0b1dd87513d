#include "platform/terminal/speaker.h"

#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kal {

namespace {
// The console that may be sounding, for the emergency stop.
volatile sig_atomic_t g_console_fd = -1;
// The PC timer's input clock: the divisor for f Hz is 1193180 / f.
constexpr long kTimerHz = 1193180;
}  // namespace

HostSpeaker::HostSpeaker(int tty_fd) : fd_(tty_fd) {
  if (fd_ < 0) return;
  // Only a Linux virtual console answers the keyboard-type query.
  char type = 0;
  console_ = ::ioctl(fd_, KDGKBTYPE, &type) == 0 && ::ioctl(fd_, KIOCSOUND, 0) == 0;
  if (console_) g_console_fd = fd_;
}

HostSpeaker::~HostSpeaker() {
  nosound();
  if (console_) g_console_fd = -1;
}

void HostSpeaker::sound(int hz) {
  tone_on_ = hz > 0;
  if (!console_) return;
  if (hz <= 0) {
    nosound();
    return;
  }
  long divisor = kTimerHz / hz;
  if (divisor < 1) divisor = 1;
  if (divisor > 65535) divisor = 65535;
  // A console that refuses (no permission) stays silent from now on.
  if (::ioctl(fd_, KIOCSOUND, divisor) != 0) {
    console_ = false;
    g_console_fd = -1;
    return;
  }
  sounding_ = true;
}

void HostSpeaker::nosound() {
  tone_on_ = false;
  if (!console_ || !sounding_) return;
  ::ioctl(fd_, KIOCSOUND, 0);
  sounding_ = false;
}

void HostSpeaker::bell() {
  if (fd_ < 0) return;
  ssize_t ignored = ::write(fd_, "\a", 1);
  (void)ignored;
}

void speaker_emergency_stop() {
  int fd = g_console_fd;
  if (fd >= 0) ::ioctl(fd, KIOCSOUND, 0);
}

}  // namespace kal
