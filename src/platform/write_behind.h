#pragma once
// Large block writes to a disk file go to the host on a helper thread, so
// that the program makes the next records of a long pager file while the
// last ones are written. Writes that wait meanwhile go to the host together,
// in one call: a file system takes a few large writes faster than many
// small ones. A failure comes back from a later write or from wait().
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kal {

class WriteBehind {
 public:
  using Piece = std::span<const std::uint8_t>;
  // put: writes all the pieces to the host, in order; 0 or the DOS code
  // of its failure.
  explicit WriteBehind(std::function<int(std::span<const Piece>)> put);
  ~WriteBehind();  // waits for the writes on their way
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Takes a copy of the bytes; 0, or the code of an earlier write that
  // failed, and then nothing is taken.
  int write(const std::uint8_t* data, std::size_t n);
  // The same for the first n bytes of bytes, which are taken with their
  // memory: bytes comes back holding a vector of its own (contents lost).
  int take(std::vector<std::uint8_t>& bytes, std::size_t n);
  // Every byte taken is with the host; 0 or the first failure's code.
  int wait();

 private:
  struct Taken {
    std::vector<std::uint8_t> bytes;
    std::size_t n = 0;
  };
  static constexpr std::size_t kMostWaiting = 3;
  // The vectors it holds: the first takes are kept and answered with an
  // empty vector, the later ones with a written one. So the memory a long
  // file takes is the same however fast the host writes.
  static constexpr std::size_t kHeld = 4;

  bool wait_for_room(std::unique_lock<std::mutex>& lock);
  std::vector<std::uint8_t> spare_vector();
  void run();

  std::function<int(std::span<const Piece>)> put_;
  std::vector<Taken> waiting_;              // taken, not yet on their way
  std::vector<std::vector<std::uint8_t>> spare_;  // written, to be used again
  std::size_t held_ = 0;
  bool writing_ = false, stopping_ = false;
  int error_ = 0;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::thread thread_;
};

}  // namespace kal
