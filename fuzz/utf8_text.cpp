// The UTF-8 reading of source texts, on any bytes: the check that tells a
// UTF-8 text from a CP437 one, and the decoder that turns a line into
// CP437. Both are fed the text whole, byte by byte and in pieces of any
// size, as a file's reads may cut a character anywhere; each way must give
// the same answer, and the answer the plain reference gives.
//
// Input: one byte that chooses the pieces, then the text.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/utf8_text.h"
#include "utf8_reference.h"

namespace kal::fuzz {
namespace {

// Piece lengths of 0 to 11 bytes, from a small generator seeded by the input.
class Pieces {
 public:
  explicit Pieces(std::uint8_t seed) : state_(seed * 2654435761u + 1) {}
  std::size_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % 12;
  }

 private:
  std::uint32_t state_;
};

bool check_in_pieces(std::string_view text, std::uint8_t seed) {
  Utf8Check check;
  Pieces pieces(seed);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = std::min(pieces.next(), text.size() - at);
    if (!check.feed(text.substr(at, n))) break;
    at += n;
  }
  return check.is_utf8();
}

Str decode_in_pieces(std::string_view text, std::uint8_t seed) {
  Utf8ToCp437 decoder;
  Str line;
  Pieces pieces(seed);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = std::min(pieces.next(), text.size() - at);
    decoder.decode(text.substr(at, n), line);
    at += n;
  }
  decoder.end_line(line);
  return line;
}

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  if (size == 0) return 0;
  const std::uint8_t seed = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  Utf8Check whole;
  whole.feed(text);
  const bool is_utf8 = whole.is_utf8();
  expect(is_utf8 == reference_is_utf8(text), "the check agrees with the reference");
  expect(check_in_pieces(text, seed) == is_utf8, "the check in pieces agrees with it whole");
  Utf8Check bytewise;
  for (std::size_t i = 0; i < text.size() && bytewise.feed(text.substr(i, 1)); ++i) {
  }
  expect(bytewise.is_utf8() == is_utf8, "the check byte by byte agrees with it whole");

  Utf8ToCp437 decoder;
  Str line;
  decoder.decode(text, line);
  decoder.end_line(line);
  expect(line.size() <= Str::kMax, "a line keeps at most 255 characters");
  expect(decode_in_pieces(text, seed) == line, "the line in pieces is the line whole");
  // The same decoder again: the end of a line leaves it as new.
  Str by_bytes;
  for (std::size_t i = 0; i < text.size(); ++i) decoder.decode(text.substr(i, 1), by_bytes);
  decoder.end_line(by_bytes);
  expect(by_bytes == line, "the line byte by byte is the line whole");
  std::string expected;
  if (reference_cp437(text, expected))
    expect(line.view() == expected, "the line is the reference's");
  return 0;
}
