#pragma once
// A source text read in one pass, from its bytes to its lines in CP437:
// the encoding the user gave, or the one its bytes tell (encoding_guess.h),
// each character turned into its CP437 code or stand-in, the lines split
// at their ends. Fed the bytes as they are read, from a file or a pipe;
// holds at most the 64 KB the guess looks at and the line being read.
#include <memory>
#include <string>
#include <string_view>

#include "text/decoders.h"
#include "text/line_ends.h"
#include "text/text_encoding.h"

namespace kal {

class SourceText {
 public:
  explicit SourceText(TextEncoding asked = {});

  // Takes the next bytes; each line they complete goes to sink. False once
  // a Ctrl-Z has ended the text: nothing after it needs reading.
  bool feed(std::string_view bytes, LineSink& sink);
  // The bytes have ended: the rest goes to sink.
  void finish(LineSink& sink);

  // The encoding the text is read in; CP437 until something else is known.
  const TextEncoding& encoding() const { return used_; }

 private:
  enum class Stage {
    mark,     // the first bytes may be a byte order mark
    ascii,    // all ASCII so far: it reads the same in every encoding
    window,   // the guess waits for the 64 KB from the first byte beyond ASCII
    decided,
  };
  bool take(std::string_view bytes, LineSink& sink, bool at_end);
  bool after_mark(std::string_view bytes, LineSink& sink, bool at_end);
  bool in_ascii(std::string_view bytes, LineSink& sink, bool at_end);
  bool guess(LineSink& sink, bool at_end);
  void decide(Encoding kind);
  bool pass(std::string_view bytes, LineSink& sink);

  TextEncoding used_;
  Stage stage_ = Stage::mark;
  // Bytes not yet passed on: the start of the text before its mark is
  // known; the last ASCII byte (an accent after it changes it); the window.
  std::string head_;
  std::size_t window_at_ = 0;  // where in head_ the window starts
  std::size_t searched_ = 0;   // head_ holds no Ctrl-Z before this
  std::unique_ptr<TextDecoder> decoder_;
  // What the decoder gave; its last character stays in front for the next
  // bytes, where an accent may change it.
  std::unique_ptr<char[]> decoded_;
  std::size_t decoded_room_ = 0;
  std::size_t held_ = 0;  // 1 while the last character waits in front
  char* room_for(std::size_t bytes);
  LineSplitter lines_;
};

}  // namespace kal
