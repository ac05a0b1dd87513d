// The UTF-8 reading of source texts, on any bytes: the strict decoder a
// byte at a time and a character at a time (whole, or cut at the end), the
// guess's test of valid UTF-8, and the text reader's UTF-8 lines, fed
// whole, byte by byte and in pieces of any size, as a file's reads may cut
// a character anywhere. Each way must give the same answer, and the answer
// the plain reference gives.
//
// Input: one byte that chooses the pieces, then the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/utf8.h"
#include "text/encoding_guess.h"
#include "text/source_text.h"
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

struct Lines final : LineSink {
  std::vector<std::string> all;
  void line(std::string_view t, bool) override { all.emplace_back(t); }
};

// The lines of the text read as UTF-8, in pieces (seed) or whole.
std::vector<std::string> utf8_lines(std::string_view text, int seed) {
  SourceText source(*encoding_named("utf-8"));
  Lines sink;
  Pieces pieces(static_cast<std::uint8_t>(seed));
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = seed < 0 ? text.size() : std::min(pieces.next(), text.size() - at);
    if (!source.feed(text.substr(at, n), sink)) break;
    at += n;
  }
  source.finish(sink);
  return sink.all;
}

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  if (size == 0) return 0;
  const std::uint8_t seed = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The strict decoder, byte by byte and a character at a time.
  Utf8Decoder d;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char want = utf8_char_at(text, i);
    const Utf8Read r = read_utf8(text.data() + i, text.size() - i);
    expect((r.kind == Utf8Read::Kind::whole) == (want.code != kUnreadable), "read_utf8 reads what the reference reads");
    expect(r.length == want.length, "read_utf8 takes the bytes the reference takes");
    if (r.kind == Utf8Read::Kind::whole) expect(r.code == want.code, "read_utf8 gives the reference's character");
    expect(r.kind != Utf8Read::Kind::cut || i + r.length == text.size(), "only the end of the bytes cuts a character");
    const auto [code, length] = next_utf8(text, i);
    expect((length != 0) == (want.code != kUnreadable), "next_utf8 reads what the reference reads");
    if (length) expect(code == want.code && length == want.length, "next_utf8 gives the reference's character");
    char32_t u = 0;
    Utf8Decoder::Step step = Utf8Decoder::Step::more;
    std::size_t k = 0;
    while (step == Utf8Decoder::Step::more && i + k < text.size()) step = d.feed(static_cast<std::uint8_t>(text[i + k++]), u);
    if (want.code != kUnreadable) {
      expect(step == Utf8Decoder::Step::done && u == want.code && k == want.length, "the decoder gives the character");
    } else {
      expect(step != Utf8Decoder::Step::done, "the decoder reads no character where there is none");
      if (step == Utf8Decoder::Step::broken) --k;  // that byte starts afresh
      expect(k == want.length || step == Utf8Decoder::Step::more, "the decoder takes the bytes the reference takes");
    }
    d.reset();
    i += want.length;
  }

  // The guess's test of valid UTF-8, on the window from the first byte
  // beyond ASCII to the end of the text.
  std::string_view window = text.substr(0, text.find('\x1A'));
  std::size_t first = 0;
  while (first < window.size() && static_cast<std::uint8_t>(window[first]) < 0x80) ++first;
  if (first < window.size()) {
    window.remove_prefix(first);
    const bool utf8 = guess_encoding(window, first ? text[first - 1] : '\0', true) == Encoding::utf8;
    expect(utf8 == reference_is_utf8(window), "the guess finds UTF-8 where the reference does");
  }

  // The text reader's UTF-8 lines.
  const std::vector<std::string> lines = utf8_lines(text, -1);
  expect(utf8_lines(text, seed) == lines, "the lines in pieces are the lines whole");
  // The reference decodes the whole text, then splits it into lines: a
  // character that shows nothing between a CR and an LF leaves them one
  // line end.
  std::string decoded;
  if (reference_cp437(text.starts_with(kUtf8Bom) ? text.substr(3) : text, decoded)) {
    std::vector<std::string> expected;
    for (std::string_view l : text_lines(decoded)) expected.emplace_back(l);
    expect(lines == expected, "the lines are the reference's");
  }
  return 0;
}
