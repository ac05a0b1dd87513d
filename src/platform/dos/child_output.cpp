#include "platform/dos/child_output.h"

#include "platform/console.h"
#include "platform/cp437.h"

namespace kal {

void ChildOutput::put(std::uint8_t c) {
  if (c == '\n' && !last_cr_) con_.write('\r');
  if (c == '\t') {
    do con_.write(' ');
    while ((con_.where_x() - 1) % 8 != 0);
  } else {
    con_.write(static_cast<char>(c));
  }
  last_cr_ = c == '\r';
}

// Bytes that did not make a UTF-8 character are shown as CP437 bytes.
void ChildOutput::flush_pending() {
  for (int i = 0; i < pending_len_; ++i) put(static_cast<std::uint8_t>(pending_[i]));
  pending_len_ = pending_need_ = 0;
}

void ChildOutput::write(std::string_view bytes) {
  for (char ch : bytes) {
    auto b = static_cast<std::uint8_t>(ch);
    if (pending_len_ > 0) {
      if ((b & 0xC0) == 0x80) {
        pending_[pending_len_++] = ch;
        if (pending_len_ == pending_need_) {
          char32_t u = static_cast<std::uint8_t>(pending_[0]) & (0x7F >> pending_need_);
          for (int i = 1; i < pending_len_; ++i) u = (u << 6) | (pending_[i] & 0x3F);
          int c = unicode_to_cp437(u);
          pending_len_ = pending_need_ = 0;
          put(c > 0 ? static_cast<std::uint8_t>(c) : '?');
        }
        continue;
      }
      flush_pending();
    }
    if (b >= 0xC2 && b <= 0xF4) {
      pending_[0] = ch;
      pending_len_ = 1;
      pending_need_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      continue;
    }
    put(b);
  }
}

}  // namespace kal
