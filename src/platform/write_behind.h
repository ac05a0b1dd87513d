#pragma once
// Large block writes to a disk file go to the host on a helper thread, so
// that the program makes the next records of a long pager file while the
// last ones are written. One write is on its way at a time; its failure
// comes back from the next write or from wait().
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kal {

class WriteBehind {
 public:
  // put: writes all the bytes to the host; 0 or the DOS code of its failure.
  explicit WriteBehind(std::function<int(const std::uint8_t*, std::size_t)> put);
  ~WriteBehind();  // waits for the write on its way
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
  void run();
  bool wait_for_room(std::unique_lock<std::mutex>& lock);

  std::function<int(const std::uint8_t*, std::size_t)> put_;
  std::vector<std::uint8_t> next_, busy_;  // taken; on its way
  std::size_t next_len_ = 0;
  bool pending_ = false, writing_ = false, stopping_ = false;
  int error_ = 0;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::thread thread_;
};

}  // namespace kal
