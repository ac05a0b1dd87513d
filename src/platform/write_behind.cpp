#include "platform/write_behind.h"

#include <cstring>
#include <utility>

namespace kal {

WriteBehind::WriteBehind(std::function<int(std::span<const Piece>)> put)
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

// Until there is room for one more write and a vector to answer it with;
// false when an earlier write failed.
bool WriteBehind::wait_for_room(std::unique_lock<std::mutex>& lock) {
  done_.wait(lock, [&] {
    return error_ != 0 || (waiting_.size() < kMostWaiting && (held_ < kHeld || !spare_.empty()));
  });
  return error_ == 0;
}

std::vector<std::uint8_t> WriteBehind::spare_vector() {
  if (held_ < kHeld) {
    ++held_;
    return {};
  }
  std::vector<std::uint8_t> v = std::move(spare_.back());
  spare_.pop_back();
  return v;
}

int WriteBehind::write(const std::uint8_t* data, std::size_t n) {
  std::unique_lock lock(mutex_);
  if (!wait_for_room(lock)) return error_;
  Taken t{spare_vector(), n};
  if (t.bytes.size() < n) t.bytes.resize(n);
  std::memcpy(t.bytes.data(), data, n);
  waiting_.push_back(std::move(t));
  lock.unlock();
  work_.notify_one();
  return 0;
}

int WriteBehind::take(std::vector<std::uint8_t>& bytes, std::size_t n) {
  std::unique_lock lock(mutex_);
  if (!wait_for_room(lock)) return error_;
  Taken t{spare_vector(), n};
  std::swap(t.bytes, bytes);
  waiting_.push_back(std::move(t));
  lock.unlock();
  work_.notify_one();
  return 0;
}

int WriteBehind::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return waiting_.empty() && !writing_; });
  return error_;
}

void WriteBehind::run() {
  std::vector<Taken> group;
  std::vector<Piece> pieces;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) return;
    std::swap(group, waiting_);  // all that waits goes in one call
    writing_ = true;
    bool failed = error_ != 0;   // after a failure nothing more is written
    done_.notify_all();
    lock.unlock();
    pieces.clear();
    for (const Taken& t : group) pieces.emplace_back(t.bytes.data(), t.n);
    int rc = failed ? 0 : put_(pieces);
    lock.lock();
    if (rc != 0 && error_ == 0) error_ = rc;
    for (Taken& t : group) spare_.push_back(std::move(t.bytes));
    group.clear();
    writing_ = false;
    done_.notify_all();
  }
}

}  // namespace kal
