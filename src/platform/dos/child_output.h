#pragma once
// Output of a program the tool starts (the compression step's helpers),
// shown on the console as on DOS, where it lands on the same screen.
// A Linux program ends lines with LF alone and may write UTF-8: lines end
// as CR LF on the console, UTF-8 characters become their CP437 forms (as
// a text's characters do), tabs go to the next multiple of 8. Bytes that
// are no UTF-8 are shown as the CP437 bytes they are.
#include <cstdint>
#include <string_view>

#include "platform/utf8.h"

namespace kal {

class Console;

class ChildOutput {
 public:
  explicit ChildOutput(Console& con) : con_(con) {}
  void write(std::string_view bytes);

 private:
  void put(std::uint8_t c);
  void put_pending();

  Console& con_;
  bool last_cr_ = false;
  Utf8Decoder decoder_;
  char pending_[4] = {};  // the bytes of an unfinished UTF-8 character
  int pending_len_ = 0;
};

}  // namespace kal
