#include "app/pager_stubs.h"

#include <array>

#include "app/stub_layout.h"

namespace kal {

namespace {

// FNV-1a, 64 bits: a plain, well-spread hash; the table is no defence
// against a forged file, it only tells our own stubs apart from the rest.
struct Fnv {
  std::uint64_t h = 14695981039346656037ull;
  void add(std::uint8_t b) {
    h ^= b;
    h *= 1099511628211ull;
  }
};

// The colours at 8 and 9 and the note at 32 to 95 in every stub; bytes 4
// to 7, which the stubs with a table keep for the long form's header and
// image, and which are zero in every stub as built.
bool patched(std::size_t i) {
  using namespace stub_layout;
  return (i >= kHeaderLength && i <= kStatusAttr) || (i >= kNote && i < kNote + kNoteRoom);
}

// Each stub as it was on the main line, from the first to today's. The
// test of this table builds pager files with the very stubs (from
// tests/fixtures/stubs/, which scripts/shipped-stubs makes from the
// history) and checks the one in kalvisto.ovl is the last; a changed stub
// adds its line here before it ships.
constexpr std::array<ShippedStub, 10> kStubs = {{
    {621, 0xf76b230e895e1449, 0x838a7705d7ce7c1c},   // the first: 24 rows from memory
    {640, 0xf76b230e895e1449, 0x676ee6fba02195dc},   // 43 and 50 rows become mode 3
    {642, 0xf76b230e895e1449, 0x00a04fb51285575f},   // a stack pointer of 0
    {636, 0xf76b230e895e1449, 0x09c6380b1a35d2db},   // the status line with the note
    {640, 0xf76b230e895e1449, 0x4482a83c02317abf},   // first line and total
    {647, 0xf76b230e895e1449, 0x1082860568e6be38},   // monochrome of 43 or 50 rows
    {2033, 0xd842c6c9a9edd1a5, 0x9bd3ff8f74b36404},  // any length from its file, search, help
    {2036, 0xd842c6c9a9edd1a5, 0x8f55e925fa1db8f0},  // the help page in the text colour
    {2105, 0x400f12a7e532f158, 0xb610f690fc1c5f70},  // its table at the front; the long form
    {2257, 0x0733f8b1bcddd190, 0x78a16c0b0a305421},  // the help page in plainer German
}};

}  // namespace

std::span<const ShippedStub> shipped_stubs() { return kStubs; }

std::uint64_t stub_head(std::span<const std::uint8_t> file) {
  Fnv f;
  for (std::size_t i = 0; i < kStubHeadEnd && i < file.size(); ++i)
    if (!patched(i)) f.add(file[i]);
  return f.h;
}

std::uint64_t stub_signature(std::span<const std::uint8_t> stub) {
  Fnv f;
  for (std::size_t i = 0; i < stub.size(); ++i)
    if (!patched(i)) f.add(stub[i]);
  return f.h;
}

}  // namespace kal
