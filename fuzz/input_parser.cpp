// The terminal input parser, on any bytes at any times. The input is read
// as chunks, each arriving some time after the one before, as a terminal's
// reads do. The same chunks are fed a second time byte by byte, with the
// timeouts run at their deadlines in between (as the session does while it
// waits): the keys and mouse reports must be the same.
//
// Input: chunks, each a byte (its length in the low four bits, a step of
// time in the high four) and then its bytes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/terminal/input_parser.h"

namespace kal::fuzz {
namespace {

// Steps of time around the two timeouts, in milliseconds.
constexpr std::uint64_t kSteps[16] = {0, 0, 1, 5, 19, 20, 21, 40, 100, 250, 499, 500, 501, 520, 1000, 5000};

struct Chunk {
  std::uint64_t at;
  std::string_view bytes;
};

std::vector<Chunk> chunks_of(const std::uint8_t* data, std::size_t size) {
  std::vector<Chunk> chunks;
  std::uint64_t now = 1000;
  for (std::size_t i = 0; i < size;) {
    std::uint8_t head = data[i++];
    now += kSteps[head >> 4];
    std::size_t n = std::min<std::size_t>(head & 15, size - i);
    chunks.push_back({now, {reinterpret_cast<const char*>(data) + i, n}});
    i += n;
  }
  return chunks;
}

void expect_sound(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::Char:
        expect(e.code != 0, "no key is code 0 by itself (0 leads an extended key)");
        break;
      case InputEvent::Kind::Extended:
        expect(e.code != 0, "an extended key has a scan code");
        break;
      case InputEvent::Kind::Mouse:
        expect(e.mouse.col >= 1 && e.mouse.row >= 1, "a mouse report is in a cell");
        expect(e.mouse.button >= 0 && e.mouse.button <= 3, "a mouse report names a button");
        break;
    }
  }
}

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  const std::vector<Chunk> chunks = chunks_of(data, size);

  InputParser whole;
  std::vector<InputEvent> by_chunks;
  for (const Chunk& c : chunks) whole.feed(c.bytes, c.at, by_chunks);
  whole.finish(by_chunks);
  expect(!whole.deadline(), "nothing is pending after the end of the input");

  InputParser bytewise;
  std::vector<InputEvent> by_bytes;
  for (const Chunk& c : chunks) {
    if (auto d = bytewise.deadline(); d && *d <= c.at) bytewise.tick(*d, by_bytes);
    for (char b : c.bytes) bytewise.feed({&b, 1}, c.at, by_bytes);
    // The session sleeps until the deadline: it must lie ahead, and soon.
    if (auto d = bytewise.deadline())
      expect(*d > c.at && *d <= c.at + InputParser::kSequenceTimeoutMs, "the deadline lies ahead");
  }
  bytewise.finish(by_bytes);

  expect(by_bytes == by_chunks, "byte by byte gives what chunks give");
  expect_sound(by_chunks);
  return 0;
}
