#include "platform/dos/child_output.h"

#include "platform/console.h"
#include "platform/cp437_stand_ins.h"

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

// The bytes of a character that broke off, as they are.
void ChildOutput::put_pending() {
  for (int i = 0; i < pending_len_; ++i) put(static_cast<std::uint8_t>(pending_[i]));
  pending_len_ = 0;
}

void ChildOutput::write(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    char32_t u = 0;
    switch (decoder_.feed(b, u)) {
      case Utf8Decoder::Step::done:
        pending_len_ = 0;
        if (u < 0x80) {
          put(b);
        } else {
          // Never a control code: "♪" is no CR here, as in a text.
          for (char c : cp437_for(u)) put(static_cast<std::uint8_t>(c));
        }
        ++i;
        break;
      case Utf8Decoder::Step::more:
        pending_[pending_len_++] = static_cast<char>(b);
        ++i;
        break;
      case Utf8Decoder::Step::broken:
        put_pending();  // and this byte again, as a start of its own
        break;
      case Utf8Decoder::Step::invalid:
        put(b);
        ++i;
        break;
    }
  }
}

}  // namespace kal
