#pragma once
// Text in UTF-8, UTF-16, Windows-1252 or an encoding iconv knows, turned
// into CP437 as it is read, piece by piece: a read may end in the middle
// of a character. Control codes (CR, LF, TAB, BS, Ctrl-Z ...) come out as
// they are, so the line ends are found in what comes out.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/text_encoding.h"

namespace kal {

class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  // Appends the CP437 form of the next bytes to out. A combining accent
  // changes the character before it, out's last.
  virtual void decode(std::string_view bytes, std::string& out) = 0;
  // The text has ended: a character left unfinished is one "?".
  virtual void finish(std::string& out) = 0;
  // At most this many characters come out for each byte that goes in.
  static constexpr std::size_t kMostPerByte = 4;
};

// The decoder for an encoding; nothing for CP437, which is read as it is,
// and for a name iconv does not know.
std::unique_ptr<TextDecoder> make_decoder(const TextEncoding& e);

// The one named by iconv (named_encoding.cpp).
std::unique_ptr<TextDecoder> make_iconv_decoder(const std::string& name);

}  // namespace kal
