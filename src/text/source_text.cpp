/*
 * Turns raw bytes into CP437 lines in stages: each chunk goes through take(), which hands it to
 * the current stage, and a stage that ends passes its leftover bytes straight on to the next.
 * Stages move only forward, and some texts skip the middle ones. pass() leads to the line
 * splitter, through the decoder once decide() has made one. Before the decision head_ carries
 * bytes from call to call, after it decoded_ carries one character, so finish() must come last to
 * flush them.
 */
#include "text/source_text.h"

#include <cstdint>
#include <cstring>

#include "text/encoding_guess.h"

namespace kal {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kMarkBytes = 3;

// The first byte beyond ASCII or Ctrl-Z in s, or s.size().
std::size_t first_not_ascii(std::string_view s) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    // The XOR makes a Ctrl-Z byte zero, and the next test is nonzero when z has a zero byte: 0x00
    // - 0x01 gives 0xFF, whose high bit survives the masks. The word loop only finds the block;
    // the byte loop below finds the place in it and reads the last bytes that fill no block.
    std::uint64_t z = w ^ (kOnes * kCtrlZ);
    if ((w & kHighs) || ((z - kOnes) & ~z & kHighs)) break;
  }
  while (i < s.size() && static_cast<std::uint8_t>(s[i]) < 0x80 && s[i] != kCtrlZ) ++i;
  return i;
}

}  // namespace

SourceText::SourceText(TextEncoding asked) : used_(std::move(asked)) {
  if (!used_.given) {
    used_.kind = Encoding::cp437;
    return;
  }
  // Of the encodings given, only UTF-8 and UTF-16 look for their mark.
  if (used_.kind != Encoding::utf8 && used_.kind != Encoding::utf16) decide(used_.kind);
}

bool SourceText::feed(std::string_view bytes, LineSink& sink) { return take(bytes, sink, false); }

void SourceText::finish(LineSink& sink) {
  take({}, sink, true);
  // The decoder may still hold an unfinished character. What it writes goes behind the held one,
  // and both are fed before the splitter is closed.
  if (decoder_) {
    char* start = room_for(0);
    char* end = decoder_->finish(start, start + held_);
    lines_.feed({start, static_cast<std::size_t>(end - start)}, sink);
    held_ = 0;
  }
  lines_.finish(sink);
}

bool SourceText::take(std::string_view bytes, LineSink& sink, bool at_end) {
  switch (stage_) {
    case Stage::mark: {
      head_.append(bytes);
      // A mark may be split between two calls, so nothing is judged below three bytes unless the
      // text has ended.
      if (head_.size() < kMarkBytes && !at_end) return true;
      // head_ must be empty before after_mark() runs, because that calls take() again and the
      // later stages use head_ for their own bytes.
      std::string start = std::move(head_);
      head_.clear();
      return after_mark(start, sink, at_end);
    }
    case Stage::ascii:
      return in_ascii(bytes, sink, at_end);
    case Stage::window: {
      head_.append(bytes);
      const bool cut = head_.find(kCtrlZ, searched_) != std::string::npos;
      searched_ = head_.size();
      if (cut || at_end || head_.size() - window_at_ >= kGuessWindow) return guess(sink, at_end);
      return true;
    }
    case Stage::decided:
      return pass(bytes, sink);
  }
  return true;
}

bool SourceText::after_mark(std::string_view bytes, LineSink& sink, bool at_end) {
  const std::optional<ByteOrderMark> mark = byte_order_mark(bytes);
  if (used_.given) {
    Encoding kind = used_.kind;
    // Only a mark that agrees with the encoding given is removed; another one stays in the text.
    if (mark && kind == Encoding::utf8 && mark->kind == Encoding::utf8) bytes.remove_prefix(mark->length);
    if (kind == Encoding::utf16) {
      // The mark tells the byte order; without one, Windows's.
      kind = mark && mark->kind != Encoding::utf8 ? mark->kind : Encoding::utf16le;
      if (mark && mark->kind != Encoding::utf8) bytes.remove_prefix(mark->length);
    }
    decide(kind);
  } else if (mark) {
    decide(mark->kind);
    bytes.remove_prefix(mark->length);
  } else {
    stage_ = Stage::ascii;
  }
  return take(bytes, sink, at_end);
}

bool SourceText::in_ascii(std::string_view bytes, LineSink& sink, bool at_end) {
  // head_ holds the last ASCII byte, not yet passed on.
  const std::size_t i = first_not_ascii(bytes);
  if (i < bytes.size() && bytes[i] == kCtrlZ) {
    // The text ends in ASCII: read as CP437, as any ASCII text.
    decide(Encoding::cp437);
    std::string held = std::move(head_);
    head_.clear();
    return pass(held, sink) && pass(bytes, sink);
  }
  if (i == bytes.size()) {
    if (at_end) {
      decide(Encoding::cp437);
      std::string held = std::move(head_);
      head_.clear();
      return pass(held, sink) && pass(bytes, sink);
    }
    // An empty chunk has no last byte to hold back, and size() - 1 would wrap around.
    if (bytes.empty()) return true;
    bool more = pass(head_, sink) && pass(bytes.substr(0, bytes.size() - 1), sink);
    head_.assign(1, bytes.back());
    return more;
  }
  // The first byte beyond ASCII: the window starts here, with the byte
  // before it kept in front.
  if (i > 0) {
    if (!pass(head_, sink) || !pass(bytes.substr(0, i - 1), sink)) return false;
    head_.assign(bytes.substr(i - 1));
  } else {
    head_.append(bytes);
  }
  // With "x" held and "abc" plus one high byte coming in, i is 3: "x" and "ab" are passed on,
  // head_ keeps "c" and the high byte, and the window starts at 2 - (4 - 3) = 1.
  window_at_ = head_.size() - (bytes.size() - i);
  searched_ = window_at_;
  stage_ = Stage::window;
  // Called with no new bytes, since this chunk may already fill the window or contain a Ctrl-Z.
  return take({}, sink, at_end);
}

bool SourceText::guess(LineSink& sink, bool at_end) {
  std::string_view w = std::string_view(head_).substr(window_at_);
  const std::size_t z = w.find(kCtrlZ);
  bool whole = at_end;
  if (z != std::string_view::npos) {
    w = w.substr(0, z);
    whole = true;
  }
  if (w.size() > kGuessWindow) {
    w = w.substr(0, kGuessWindow);
    whole = false;
  }
  // w points into head_, so the guess must be made before head_ is moved away. All of head_ is
  // then passed on, not just the part the guess saw.
  decide(guess_encoding(w, window_at_ > 0 ? head_[window_at_ - 1] : '\0', whole));
  std::string held = std::move(head_);
  head_.clear();
  head_.shrink_to_fit();
  return pass(held, sink);
}

void SourceText::decide(Encoding kind) {
  used_.kind = kind;
  stage_ = Stage::decided;
  decoder_ = make_decoder(used_);
  if (!decoder_) used_.kind = Encoding::cp437;  // a name iconv no longer knows
}

char* SourceText::room_for(std::size_t bytes) {
  const std::size_t need = 1 + TextDecoder::room_for(bytes);
  if (need > decoded_room_) {
    auto bigger = std::make_unique_for_overwrite<char[]>(need);
    // Only the held character needs copying: everything behind it has already gone to the
    // splitter.
    if (held_) bigger[0] = decoded_[0];
    decoded_ = std::move(bigger);
    decoded_room_ = need;
  }
  return decoded_.get();
}

bool SourceText::pass(std::string_view bytes, LineSink& sink) {
  if (!decoder_) return lines_.feed(bytes, sink);
  char* start = room_for(bytes.size());
  char* end = decoder_->decode(bytes, start, start + held_);
  // Nothing decoded and nothing held: end[-1] would lie before the buffer.
  if (end == start) return !lines_.ended();
  // All but the last character is fed. With "x" held and "ab" decoded behind it, "xa" goes out and
  // "b" moves to the front.
  const bool more = lines_.feed({start, static_cast<std::size_t>(end - 1 - start)}, sink);
  start[0] = end[-1];
  held_ = 1;
  return more;
}

}  // namespace kal
