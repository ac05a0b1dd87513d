#pragma once
// Turns the source's lines into their records on helper threads, a batch
// of text at a time, while the pager file writer goes on reading and
// writing; the records come back in the lines' order. Memory is a fixed
// ring of batches, whatever the size of the source.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace kal {

class RecordMaker {
 public:
  // helpers: threads to start; with 0 the records are made by the caller.
  RecordMaker(int margin, int helpers);
  ~RecordMaker();
  RecordMaker(const RecordMaker&) = delete;
  RecordMaker& operator=(const RecordMaker&) = delete;

  // The helpers a machine of this size gets.
  static int helpers_for_this_machine();

  // Takes whole lines of text, each ending in its CR (and LF), the last
  // one perhaps at the text's end; text lies in block, and a large block
  // is taken in exchange for another vector, so that it is not copied.
  // False when every batch is taken: the oldest records must be written
  // and popped first.
  bool add(std::vector<char>& block, std::string_view text);
  // The text taken so far goes to be made, too.
  void flush();

  struct Records {
    std::vector<std::uint8_t>* bytes = nullptr;  // may be exchanged while they are written
    std::size_t size = 0;
    int lines = 0;
  };
  // The oldest batch's records, waiting while they are being made; no
  // lines when nothing is waiting for the caller.
  Records oldest();
  // The oldest records have been written. A batch of many short lines
  // comes back in turns: its next records are made then.
  void pop();

 private:
  enum class State { free, filling, queued, done };
  struct Batch {
    std::vector<char> text;
    std::size_t begin = 0, end = 0;  // where the lines lie in text
    std::size_t next = 0;            // the first line not yet made
    std::vector<std::uint8_t> records;
    int lines = 0;                   // made, waiting to be written
    State state = State::free;
  };

  void submit(Batch& b);
  void make(Batch& b) const;
  void help();

  const int margin_;
  std::vector<Batch> ring_;
  // The batch that takes new text; only the caller's thread touches these
  // two and the batch while it is open.
  std::size_t filling_ = 0;
  bool filling_open_ = false;
  std::size_t oldest_ = 0;  // the batch to be written next
  std::mutex mutex_;
  std::condition_variable work_, made_;
  std::deque<Batch*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace kal
