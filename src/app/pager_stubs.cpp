#include "app/pager_stubs.h"

#include <array>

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

bool patched(std::size_t i) { return i == 8 || i == 9 || (i >= 32 && i < 96); }

// Each stub as it was on the main line, from the first to today's. The
// test of this table builds pager files with the very stubs (from
// tests/fixtures/stubs/, which scripts/shipped-stubs makes from the
// history) and checks the one in kalvisto.ovl is the last; a changed stub
// adds its line here before it ships.
constexpr std::array<ShippedStub, 8> kStubs = {{
    {621, 0x34a907bb0c06d8b9, 0x480941287ef383ec},   // the first: 24 rows from memory
    {640, 0x34a907bb0c06d8b9, 0x1f43ac9b8faa83cc},   // 43 and 50 rows become mode 3
    {642, 0x34a907bb0c06d8b9, 0xe2e1d4539a3cd48f},   // a stack pointer of 0
    {636, 0x34a907bb0c06d8b9, 0xc4c3dcade5d976cb},   // the status line with the note
    {640, 0x34a907bb0c06d8b9, 0x26c767d6e313952f},   // first line and total
    {647, 0x34a907bb0c06d8b9, 0x645fa86008d617c8},   // monochrome of 43 or 50 rows
    {2033, 0x75d3cf863ff2a155, 0x201a5394c79922b4},  // any length from its file, search, help
    {2036, 0x75d3cf863ff2a155, 0x72e00fcef571dea0},  // the help page in the text colour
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
