#pragma once
// A text's lines: CR LF, a CR alone and an LF alone each end a line; a
// Ctrl-Z ends the text. A line has no length limit: one that goes on past
// a read is kept until its end comes.
#include <string>
#include <string_view>

namespace kal {

class LineSink {
 public:
  // A line of CP437 text, without its end. controls: it may hold a code
  // below 32 (TAB, BS, another control code, 0), so its columns are to be
  // worked out; without, each character is one column.
  virtual void line(std::string_view text, bool controls) = 0;

 protected:
  ~LineSink() = default;
};

class LineSplitter {
 public:
  // Hands each line that ends in text to sink. False once a Ctrl-Z has
  // ended the text: what follows it is no part of it.
  bool feed(std::string_view text, LineSink& sink);
  // The text has ended: a last line without its end, when it holds a
  // character, is handed on.
  void finish(LineSink& sink);
  bool ended() const { return ended_; }

 private:
  std::string carry_;  // the start of a line that goes on in the next text
  bool carry_controls_ = false;
  bool after_cr_ = false;  // the last text ended with a CR: an LF first belongs to it
  bool ended_ = false;
};

}  // namespace kal
