#pragma once
// A model of the DOS heap: a fixed size, first-fit blocks in 8-byte units,
// so free-memory figures, the start-up memory test and run-time error 203
// behave as on the PC. The bytes themselves live on the host heap.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace kal {

class Heap {
 public:
  static constexpr std::uint32_t kDefaultSize = 400000;
  // The heap begins at this model address, like a segment after the program.
  static constexpr std::uint32_t kOrigin = 0x10000;

  explicit Heap(std::uint32_t size = kDefaultSize);

  // Raw model calls: an offset from the heap origin, or nothing when full.
  std::optional<std::uint32_t> allocate(std::uint32_t bytes);
  void release(std::uint32_t offset, std::uint32_t bytes);

  std::int32_t mem_avail() const;  // total of all free blocks
  std::int32_t max_avail() const;  // largest free block
  std::uint32_t size() const { return size_; }
  std::uint32_t origin() const { return kOrigin; }
  std::uint32_t top() const { return kOrigin + high_water_; }  // never-used start

  // A buffer for one operation; released when it goes out of scope.
  // Not fitting ends the program with run-time error 203.
  class Buffer {
   public:
    Buffer() = default;
    Buffer(Buffer&& o) noexcept;
    Buffer& operator=(Buffer&& o) noexcept;
    ~Buffer();
    std::uint8_t* data() { return bytes_.get(); }
    std::uint32_t size() const { return size_; }     // in the model
    std::size_t host_size() const { return host_size_; }  // the room at data()

   private:
    friend class Heap;
    Heap* heap_ = nullptr;
    std::uint32_t offset_ = 0, size_ = 0;
    std::size_t host_size_ = 0;
    std::unique_ptr<std::uint8_t[]> bytes_;
  };
  Buffer take(std::uint32_t bytes);
  // A buffer of the given size in the model with room for host_bytes on
  // the host: an operation that reads in larger blocks than the PC could
  // keeps the model's figures (free memory, error 203) as they were.
  Buffer take(std::uint32_t bytes, std::size_t host_bytes);

 private:
  static std::uint32_t round_up(std::uint32_t n) { return (n + 7u) & ~7u; }
  std::uint32_t size_;
  std::uint32_t high_water_ = 0;
  std::map<std::uint32_t, std::uint32_t> free_;  // offset -> length
};

}  // namespace kal
