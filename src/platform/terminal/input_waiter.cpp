#include "platform/terminal/input_waiter.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/host_clock.h"
#include "platform/terminal/mouse_reports.h"
#include "platform/terminal/signals.h"

namespace kal {

void InputWaiter::draw() {
  if (con_) con_->flush();
}

void InputWaiter::take(std::vector<InputEvent>& events, bool unseen) {
  for (const auto& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::Char:
        if (e.code == 3) {
          host::request_break();  // Ctrl-C: Ctrl-Break, not a key
        } else if (!unseen) {
          keys_.push_back(e.code);
          key_came();
        }
        break;
      case InputEvent::Kind::Extended:
        if (unseen) break;  // typed blind: it would answer what no one saw
        keys_.push_back(0);
        keys_.push_back(e.code);
        key_came();
        break;
      case InputEvent::Kind::Mouse:
        // A click on the request to enlarge the terminal means nothing.
        if (mouse_ && !unseen) {
          mouse_->report(e.mouse);
          mouse_came_ = true;
        }
        break;
    }
  }
  events.clear();
}

// A key ends a button's hold: a held button answers every look at the
// mouse, and would keep the key from ever being read.
void InputWaiter::key_came() {
  if (mouse_) mouse_->release_held();
}

bool InputWaiter::pump(int timeout_ms) {
  std::size_t keys_before = keys_.size();
  mouse_came_ = false;
  std::uint64_t now = monotonic_ms();
  parser_.tick(now, events_);
  take(events_, bytes_unseen_);
  if (keys_.size() == keys_before) {
    // A pending ESC must become Escape in time, however long the wait.
    // So must what the screen is to show at a time of its own.
    for (auto d : {parser_.deadline(), screen_ ? screen_->redraw_due() : std::nullopt}) {
      if (!d) continue;
      int left = *d > now ? static_cast<int>(*d - now) : 0;
      if (timeout_ms < 0 || left < timeout_ms) timeout_ms = left;
    }
    struct pollfd p[2] = {{host::wake_fd(), POLLIN, 0}, {fd_, POLLIN, 0}};
    int count = eof_ || fd_ < 0 ? 1 : 2;
    int n = ::poll(p, static_cast<nfds_t>(count), timeout_ms);
    if (n > 0 && count == 2 && p[1].revents) {
      // Whether the screen shows is decided as the bytes come, also for a
      // lone ESC that becomes Escape only later; a resize noted but not
      // served yet counts.
      if (screen_ && host::signal_pending()) host::service();
      bytes_unseen_ = held();
      char buf[4096];
      ssize_t got = ::read(fd_, buf, sizeof buf);
      now = monotonic_ms();
      if (got > 0) {
        parser_.feed(std::string_view(buf, static_cast<std::size_t>(got)), now, events_);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        eof_ = true;  // end of the input, or the terminal has gone
        parser_.finish(events_);
        if (end_is_hang_up) host::request_break();
      }
    }
    parser_.tick(monotonic_ms(), events_);
    take(events_, bytes_unseen_);
  }
  host::service();
  return keys_.size() != keys_before || mouse_came_;
}

bool InputWaiter::wait(int timeout_ms) {
  draw();
  return pump(timeout_ms);
}

void InputWaiter::sleep(int ms) {
  draw();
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

std::uint8_t InputWaiter::next_key() {
  std::uint8_t k = keys_.front();
  keys_.pop_front();
  return k;
}

bool InputWaiter::mouse_has_input() const { return !held() && mouse_ && mouse_->has_input(); }

}  // namespace kal
