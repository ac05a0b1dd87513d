#include "app/long_form.h"

#include <algorithm>

#include "text/record_layout.h"
#include "app/stub_layout.h"

namespace kal {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kShortJump = 0xEB;
constexpr std::uint32_t kPspBytes = 0x100;
constexpr std::uint32_t kSegment = 0x10000;
constexpr std::uint16_t kHeaderParagraphs = kLongHeaderLength / 16;
// Relative to the load segment, which lies 10h paragraphs above the PSP:
// FFF0h is the PSP itself, as DOS adds segments without a carry.
constexpr std::uint16_t kPspSegment = 0xFFF0;

std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void put(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint32_t image_bytes(const StubTable& t) { return t.length + kRecordLength * image_records(t); }

}  // namespace

std::optional<StubTable> read_stub_table(std::span<const std::uint8_t> stub) {
  if (stub.size() < static_cast<std::size_t>(stub_layout::kTableEnd) || stub[0] != kShortJump) return std::nullopt;
  StubTable t;
  t.length = word(stub, stub_layout::kLength);
  t.stack_room = word(stub, stub_layout::kStackRoom);
  t.paragraphs_above = word(stub, stub_layout::kParagraphsAbove);
  if (t.length != stub.size()) return std::nullopt;
  // Room for at least one record below the stack, and memory DOS can give.
  if (kPspBytes + t.length + t.stack_room + kRecordLength > kSegment) return std::nullopt;
  if (t.paragraphs_above > 0x8000) return std::nullopt;
  return t;
}

std::uint32_t image_records(const StubTable& t) {
  return (kSegment - kPspBytes - t.length - t.stack_room) / kRecordLength;
}

std::array<std::uint8_t, kLongHeaderLength> long_form_header(const StubTable& t) {
  std::array<std::uint8_t, kLongHeaderLength> h{};
  const std::uint32_t image = image_bytes(t);
  const std::uint32_t file = kLongHeaderLength + image;
  // The 64 KB segment from the PSP on, and what the stub wants above it.
  const std::uint32_t block = kSegment / 16 + t.paragraphs_above;
  h[0] = 'M';
  h[1] = 'Z';
  put(h, 0x02, file % 512);        // bytes in the last page, 0 for a full one
  put(h, 0x04, (file + 511) / 512);  // pages, the last one counted
  put(h, 0x06, 0);                 // no relocations
  put(h, 0x08, kHeaderParagraphs);
  put(h, 0x0A, block - kPspBytes / 16 - (image + 15) / 16);  // minimum allocation
  put(h, 0x0C, 0xFFFF);            // maximum: all there is
  put(h, 0x0E, kPspSegment);       // SS:SP = PSP:FFFEh
  put(h, 0x10, 0xFFFE);
  put(h, 0x14, 0x0100);            // CS:IP = PSP:0100h
  put(h, 0x16, kPspSegment);
  put(h, 0x18, 0x1C);              // where a relocation table would begin
  return h;
}

void mark_long_form(std::span<std::uint8_t> stub, const StubTable& t) {
  put(stub, stub_layout::kHeaderLength, kLongHeaderLength);
  put(stub, stub_layout::kImageRecords, image_records(t));
}

std::optional<std::vector<std::uint8_t>> plain_form(std::span<const std::uint8_t> file) {
  if (file.size() < kLongHeaderLength || file[0] != 'M' || file[1] != 'Z') return std::nullopt;
  std::span<const std::uint8_t> rest = file.subspan(kLongHeaderLength);
  if (rest.size() < static_cast<std::size_t>(stub_layout::kTableEnd)) return std::nullopt;
  std::optional<StubTable> t = read_stub_table(rest.first(std::min<std::size_t>(rest.size(), word(rest, stub_layout::kLength))));
  if (!t || word(rest, stub_layout::kHeaderLength) != kLongHeaderLength ||
      word(rest, stub_layout::kImageRecords) != image_records(*t))
    return std::nullopt;
  const auto header = long_form_header(*t);
  if (!std::equal(header.begin(), header.end(), file.begin())) return std::nullopt;
  std::vector<std::uint8_t> plain(rest.begin(), rest.end());
  put(plain, stub_layout::kHeaderLength, 0);
  put(plain, stub_layout::kImageRecords, 0);
  return plain;
}

std::optional<std::uint32_t> exe_memory_needed(std::span<const std::uint8_t> header) {
  if (header.size() < 0x1C) return std::nullopt;
  if (!((header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M'))) return std::nullopt;
  const std::uint32_t last = word(header, 0x02), pages = word(header, 0x04), head = word(header, 0x08),
                      min_alloc = word(header, 0x0A);
  // The loader's own reckoning: the last page whole and its bytes once
  // more, the PSP, less the header, and the minimum allocation. A little
  // more than the image needs, never less.
  const std::int64_t paragraphs = std::int64_t{pages} * 32 + last / 16 + kPspBytes / 16 - head + min_alloc;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(paragraphs, 0) * 16);
}

PagerForm::PagerForm(std::vector<std::uint8_t> stub, Write write)
    : held_(std::move(stub)), table_(read_stub_table(held_)), write_(std::move(write)) {}

bool PagerForm::release() {
  holding_ = false;
  if (long_) {
    mark_long_form(held_, *table_);
    const auto header = long_form_header(*table_);
    if (!write_(header)) return false;
  }
  bool ok = held_.empty() || write_(held_);
  held_ = {};
  return ok;
}

bool PagerForm::fail() {
  failed_ = true;
  return false;
}

bool PagerForm::add(std::span<const std::uint8_t> records) {
  if (failed_) return false;
  if (records.empty()) return true;
  if (holding_) {
    // The ESC is still to come: the plain form stays below 65,280 bytes
    // with it.
    if (held_.size() + records.size() + 1 < kLongFormFrom) {
      held_.insert(held_.end(), records.begin(), records.end());
      return true;
    }
    long_ = table_.has_value();
    if (!release()) return fail();
  }
  return write_(records) || fail();
}

bool PagerForm::end() {
  if (failed_) return false;
  if (holding_) {
    held_.push_back(kEsc);
    return release() || fail();
  }
  const std::uint8_t esc[] = {kEsc};
  return write_(esc) || fail();
}

}  // namespace kal
