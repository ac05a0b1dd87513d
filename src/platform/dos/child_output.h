#pragma once
// Output of a program the tool starts (the compression step's helpers),
// shown on the console as on DOS, where it lands on the same screen.
// A Linux program ends lines with LF alone and may write UTF-8: lines end
// as CR LF on the console, UTF-8 characters become their CP437 codes, tabs
// go to the next multiple of 8.
#include <cstdint>
#include <string_view>

namespace kal {

class Console;

class ChildOutput {
 public:
  explicit ChildOutput(Console& con) : con_(con) {}
  void write(std::string_view bytes);

 private:
  void put(std::uint8_t c);
  void flush_pending();

  Console& con_;
  bool last_cr_ = false;
  char pending_[4] = {};  // an unfinished UTF-8 character
  int pending_len_ = 0, pending_need_ = 0;
};

}  // namespace kal
