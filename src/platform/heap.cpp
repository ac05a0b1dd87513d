/*
 * Keeps free space as a map from offset to length, which allocation cuts from and release merges
 * back into. A buffer pairs such a model block with real host memory and hands the block back when
 * destroyed or overwritten. It holds a plain pointer to its heap, so the heap must outlive it.
 */
#include "platform/heap.h"

#include <algorithm>

#include "platform/program_end.h"

namespace kal {

Heap::Heap(std::uint32_t size) : size_(size & ~7u) {
  if (size_ > 0) free_[0] = size_;
}

std::optional<std::uint32_t> Heap::allocate(std::uint32_t bytes) {
  // Zero bytes still take one 8-byte unit, and 13 bytes take 16.
  std::uint32_t n = round_up(std::max<std::uint32_t>(bytes, 1));
  // The map runs in offset order, so the lowest block that fits is cut at its front.
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < n) continue;
    std::uint32_t off = it->first, len = it->second;
    free_.erase(it);
    if (len > n) free_[off + n] = len - n;
    high_water_ = std::max(high_water_, off + n);
    return off;
  }
  return std::nullopt;
}

// Takes the size first asked for; the same rounding as in allocate restores the block's length.
// Freeing 16 bytes at 0 beside a free 24 at 16 leaves one block of 40.
void Heap::release(std::uint32_t offset, std::uint32_t bytes) {
  std::uint32_t n = round_up(std::max<std::uint32_t>(bytes, 1));
  auto it = free_.emplace(offset, n).first;
  auto next = std::next(it);
  if (next != free_.end() && it->first + it->second == next->first) {
    it->second += next->second;
    free_.erase(next);
  }
  if (it != free_.begin()) {
    auto prev = std::prev(it);
    if (prev->first + prev->second == it->first) {
      prev->second += it->second;
      free_.erase(it);
    }
  }
}

std::int32_t Heap::mem_avail() const {
  std::int64_t total = 0;
  for (auto& [off, len] : free_) total += len;
  return static_cast<std::int32_t>(total);
}

std::int32_t Heap::max_avail() const {
  std::uint32_t best = 0;
  for (auto& [off, len] : free_) best = std::max(best, len);
  return static_cast<std::int32_t>(best);
}

Heap::Buffer Heap::take(std::uint32_t bytes) { return take(bytes, bytes); }

Heap::Buffer Heap::take(std::uint32_t bytes, std::size_t host_bytes) {
  auto off = allocate(bytes);
  if (!off) run_error(203, kOrigin + high_water_);
  Buffer b;
  b.heap_ = this;
  b.offset_ = *off;
  b.size_ = bytes;
  b.host_size_ = std::max<std::size_t>(host_bytes, bytes);
  b.bytes_ = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(b.host_size_, 1));
  return b;
}

Heap::Buffer::Buffer(Buffer&& o) noexcept
    : heap_(o.heap_), offset_(o.offset_), size_(o.size_), host_size_(o.host_size_), bytes_(std::move(o.bytes_)) {
  // A null heap marks the source as owning nothing, so its destructor does not release the block
  // again.
  o.heap_ = nullptr;
}

Heap::Buffer& Heap::Buffer::operator=(Buffer&& o) noexcept {
  if (this != &o) {
    if (heap_) heap_->release(offset_, size_);
    heap_ = o.heap_;
    offset_ = o.offset_;
    size_ = o.size_;
    host_size_ = o.host_size_;
    bytes_ = std::move(o.bytes_);
    o.heap_ = nullptr;
  }
  return *this;
}

Heap::Buffer::~Buffer() {
  if (heap_) heap_->release(offset_, size_);
}

}  // namespace kal
