#include "app/record_maker.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "app/pager_record.h"
#include "platform/text_lines.h"

namespace kal {

namespace {

// Blocks below this size (a line longer than the file's buffer, the last
// line without its CR) are copied to the end of the batch before them,
// while it has room.
constexpr std::size_t kSmallBlock = 4096;
// A batch begun with a small block has room for this many bytes of them.
constexpr std::size_t kSmallBatch = 64 * 1024;
// The records made at once; a batch of more lines is made and written in
// turns. About a 64 KB block of text as it usually is.
constexpr std::size_t kLinesAtOnce = 2048;

}  // namespace

int RecordMaker::helpers_for_this_machine() {
  // Making the records takes several times as long as reading the text
  // and writing them; past five helpers the reading and the writing set
  // the pace, and more would only wait.
  unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 6u)) - 1;
}

RecordMaker::RecordMaker(int margin, int helpers) : margin_(margin) {
  // Every helper has a batch to make while the caller fills the next one
  // and writes the oldest.
  ring_.resize(static_cast<std::size_t>(helpers) + 2);
  // A host that gives no more threads leaves the work to fewer helpers,
  // or to the caller.
  try {
    for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { help(); });
  } catch (const std::system_error&) {
  }
}

RecordMaker::~RecordMaker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

bool RecordMaker::add(std::vector<char>& block, std::string_view text) {
  if (text.empty()) return true;
  const bool small = text.size() < kSmallBlock;
  if (small && filling_open_) {
    Batch& b = ring_[filling_];
    if (b.end + text.size() <= b.text.size()) {
      std::memcpy(b.text.data() + b.end, text.data(), text.size());
      b.end += text.size();
      return true;
    }
  }
  flush();
  Batch& b = ring_[filling_];
  {
    std::lock_guard lock(mutex_);  // its records may still be waiting to be written
    if (b.state != State::free) return false;
    b.state = State::filling;
  }
  if (small) {
    // Copied into what the batch holds; it never shrinks, so that it can
    // become the file's buffer again without being cleared.
    if (b.text.size() < kSmallBatch) b.text.resize(kSmallBatch);
    std::memcpy(b.text.data(), text.data(), text.size());
    b.begin = 0;
  } else {
    std::swap(b.text, block);  // text now lies in the batch
    b.begin = static_cast<std::size_t>(text.data() - b.text.data());
  }
  b.end = b.begin + text.size();
  b.next = b.begin;
  filling_open_ = true;
  return true;
}

void RecordMaker::flush() {
  if (!filling_open_) return;
  submit(ring_[filling_]);
  filling_open_ = false;
  filling_ = (filling_ + 1) % ring_.size();
}

void RecordMaker::submit(Batch& b) {
  if (helpers_.empty()) {
    make(b);
    std::lock_guard lock(mutex_);
    b.state = State::done;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    b.state = State::queued;
    queue_.push_back(&b);
  }
  work_.notify_one();
}

RecordMaker::Records RecordMaker::oldest() {
  Batch& b = ring_[oldest_];
  std::unique_lock lock(mutex_);
  made_.wait(lock, [&] { return b.state != State::queued; });
  if (b.state != State::done) return {};
  return {&b.records, static_cast<std::size_t>(b.lines) * kRecordLength, b.lines};
}

void RecordMaker::pop() {
  Batch& b = ring_[oldest_];
  bool more;
  {
    std::lock_guard lock(mutex_);
    more = b.next < b.end;
    if (!more) b.state = State::free;
  }
  if (more) {
    submit(b);  // the rest of its lines; it stays the oldest
    return;
  }
  oldest_ = (oldest_ + 1) % ring_.size();
}

void RecordMaker::make(Batch& b) const {
  // At most so many lines a time: a text of short lines takes as much
  // memory as any other.
  if (b.records.size() < kLinesAtOnce * kRecordLength) b.records.resize(kLinesAtOnce * kRecordLength);
  std::string_view text(b.text.data() + b.next, b.end - b.next);
  std::size_t n = 0;
  while (!text.empty() && n < kLinesAtOnce) {
    make_record(next_text_line(text), margin_, b.records.data() + n * kRecordLength);
    ++n;
  }
  b.next = b.end - text.size();
  b.lines = static_cast<int>(n);
}

void RecordMaker::help() {
  for (;;) {
    Batch* b;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      b = queue_.front();
      queue_.pop_front();
    }
    make(*b);
    {
      std::lock_guard lock(mutex_);
      b->state = State::done;
    }
    made_.notify_all();
  }
}

}  // namespace kal
