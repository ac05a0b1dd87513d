#include "platform/write_behind.h"

#include <cstring>
#include <utility>

namespace kal {

WriteBehind::WriteBehind(std::function<int(const std::uint8_t*, std::size_t)> put)
    : put_(std::move(put)), thread_([this] { run(); }) {}

WriteBehind::~WriteBehind() {
  wait();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

// False when an earlier write failed.
bool WriteBehind::wait_for_room(std::unique_lock<std::mutex>& lock) {
  done_.wait(lock, [&] { return !pending_ || error_ != 0; });
  return error_ == 0;
}

int WriteBehind::write(const std::uint8_t* data, std::size_t n) {
  std::unique_lock lock(mutex_);
  if (!wait_for_room(lock)) return error_;
  if (next_.size() < n) next_.resize(n);
  std::memcpy(next_.data(), data, n);
  next_len_ = n;
  pending_ = true;
  lock.unlock();
  work_.notify_one();
  return 0;
}

int WriteBehind::take(std::vector<std::uint8_t>& bytes, std::size_t n) {
  std::unique_lock lock(mutex_);
  if (!wait_for_room(lock)) return error_;
  std::swap(next_, bytes);
  next_len_ = n;
  pending_ = true;
  lock.unlock();
  work_.notify_one();
  return 0;
}

int WriteBehind::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return !pending_ && !writing_; });
  return error_;
}

void WriteBehind::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return pending_ || stopping_; });
    if (!pending_) return;
    // The taken bytes move over, so the caller can fill the other buffer.
    std::swap(next_, busy_);
    std::size_t n = next_len_;
    pending_ = false;
    writing_ = true;
    bool failed = error_ != 0;  // after a failure nothing more is written
    done_.notify_all();
    lock.unlock();
    int rc = failed ? 0 : put_(busy_.data(), n);
    lock.lock();
    if (rc != 0 && error_ == 0) error_ = rc;
    writing_ = false;
    done_.notify_all();
  }
}

}  // namespace kal
