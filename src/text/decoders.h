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
  // Writes the CP437 form of the next bytes from out on, where there is
  // room for room_for(bytes.size()) characters; returns the end of what
  // it wrote. A combining accent changes the character before it, which
  // may lie before out (from start on).
  virtual char* decode(std::string_view bytes, char* start, char* out) = 0;
  // The text has ended: a character left unfinished is one "?" (room_for(0)).
  virtual char* finish(char* start, char* out) = 0;

  // At most four characters come out for each byte that goes in (a
  // stand-in such as "o/oo"), with the bytes a decoder holds back from
  // the last piece, and room for a step of sixteen.
  static constexpr std::size_t kHeldMost = 32;
  static constexpr std::size_t room_for(std::size_t bytes) { return 4 * (bytes + kHeldMost) + 16; }
};

// The decoder for an encoding; nothing for CP437, which is read as it is,
// and for a name iconv does not know.
std::unique_ptr<TextDecoder> make_decoder(const TextEncoding& e);

// The one named by iconv (named_encoding.cpp).
std::unique_ptr<TextDecoder> make_iconv_decoder(const std::string& name);

}  // namespace kal
