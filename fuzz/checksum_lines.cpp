// The lines of the checksum file as numbers, on any bytes: leading blanks,
// an optional sign, decimal digits or "$" and hexadecimal ones; anything
// else, or a decimal value past 2^31 - 1, reads as 0. Each line is held
// against a reading by std::from_chars, and every value read must come back
// the same when the maker writes it.
//
// Input: the file's text; each of its lines is read as the self-test reads
// the four it needs.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "selftest/checksum_file.h"

namespace kal::fuzz {
namespace {

std::int32_t reference_value(std::string_view s) {
  s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  bool hex = !s.empty() && s[0] == '$';
  if (hex) s.remove_prefix(1);
  // from_chars takes no sign for an unsigned number, so a second one fails.
  if (s.empty() || s[0] == '+' || s[0] == '-') return 0;
  std::uint64_t v = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v, hex ? 16 : 10);
  if (error != std::errc() || end != s.data() + s.size()) return 0;
  if (v > (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull)) return 0;
  auto bits = static_cast<std::uint32_t>(v);
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

void expect_written_back(std::uint32_t bits) {
  expect(checksum_line_value(Str(checksum_line(bits))) == static_cast<std::int32_t>(bits),
         "the maker's line reads back as its value");
}

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::string_view line : text_lines(text)) {
    const Str kept(line);  // a text line holds 255 characters
    const std::int32_t v = checksum_line_value(kept);
    expect(v == reference_value(kept.view()), "the line reads as the reference reads it");
    expect_written_back(static_cast<std::uint32_t>(v));
  }
  // Any 32 bits the maker may be given, not only those a line held.
  if (size >= 4) {
    std::uint32_t bits;
    std::memcpy(&bits, data, 4);
    expect_written_back(bits);
  }
  return 0;
}
