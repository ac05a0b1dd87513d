#include "app/pager_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kal {

namespace {

constexpr int kLineMax = 255;  // a text line has at most this many characters
constexpr int kAdded = 66;     // blanks the rule adds to the line
constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
constexpr std::uint64_t kBlanks = kOnes * ' ';

// Eight characters as one word, the first in the lowest byte.
std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, p, 8);
  } else {
    for (int i = 7; i >= 0; --i) w = w << 8 | p[i];
  }
  return w;
}

void store8(std::uint8_t* p, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, 8);
  } else {
    for (int i = 0; i < 8; ++i, w >>= 8) p[i] = static_cast<std::uint8_t>(w);
  }
}

// A high bit in each byte of w that is a TAB or BS. Both codes are 8 or 9,
// so (b & 0xFE) == 8 finds either; the lowest byte flagged is exact.
std::uint64_t tabs_in(std::uint64_t w) {
  std::uint64_t x = (w & ~kOnes) ^ (kOnes * 8);
  return (x - kOnes) & ~x & kHighs;
}

// The record from rec: codes 1 to 31 are blanks in a record; 0 and 32 to
// 255 stay. Without a branch, so the compiler takes many bytes at once.
void put_record(std::uint8_t* record, const std::uint8_t* rec) {
  for (int c = 0; c < kRecordLength; ++c) {
    std::uint8_t b = rec[c];
    record[c] = static_cast<std::uint8_t>(b - 1u) < 31u ? ' ' : b;
  }
}

}  // namespace

// Tab stops every 8 columns, for TAB and BS alike; blanks right after one
// are dropped; the working line is the text plus 66 blanks, never longer
// than 255. One pass from left to right: an expansion at a column changes
// only that column and what follows it, so the columns before it are final.
// The pass stops once it has passed the columns the record shows.
//
// The pass goes eight characters a step. A step may write up to eight
// columns past the final ones; what it wrote there is overwritten by the
// next step, a stop's blanks or the end.
void make_record(std::string_view line, int margin, std::uint8_t* record) {
  margin = std::clamp(margin, 0, kRecordLength);
  const int columns = kRecordLength - margin;
  const int len = static_cast<int>(std::min<std::size_t>(line.size(), kLineMax));

  // The working line with its added blanks, and room for a step past them.
  std::uint8_t work[kLineMax + kAdded + 8];
  if (len > 0) std::memcpy(work, line.data(), static_cast<std::size_t>(len));
  std::memset(work + len, ' ', kAdded + 8);
  // The record, with room for a step past its end.
  std::uint8_t rec[kRecordLength + 16];
  std::memset(rec, ' ', sizeof rec);
  std::uint8_t* out = rec + margin;

  int total = std::min(len + kAdded, kLineMax);  // the working line's length
  int k = 0;  // columns already final
  int r = 0;  // next character of the working line
  // The scan goes on while two characters are left after r (the last two
  // are never looked at) and k is below the columns the record shows.
  while (r + 2 < total && k < columns) {
    // Plain characters that may move over before the scan must stop.
    const int may = std::min(total - r - 2, columns - k);
    std::uint64_t w = load8(work + r);
    store8(out + k, w);
    std::uint64_t hit = tabs_in(w);
    if (may < 8) hit &= (1ull << (may * 8)) - 1;
    if (!hit) {
      int step = std::min(may, 8);
      r += step;
      k += step;
      continue;
    }
    int before = std::countr_zero(hit) / 8;  // plain characters before the TAB or BS
    r += before + 1;                          // the TAB or BS goes
    k += before;
    store8(out + k, kBlanks);                 // blanks up to the stop
    k = std::min((k + 8) / 8 * 8, kLineMax);
    for (;;) {                                // blanks after it go
      if (r >= total) break;
      std::uint64_t other = load8(work + r) ^ kBlanks;
      if (other) {
        r += std::countr_zero(other) / 8;
        break;
      }
      r += 8;
    }
    r = std::min(r, total);
    total = std::min(total, r + kLineMax - k);
  }
  // The line as the rule leaves it: the final columns, then at most the
  // two characters the scan did not look at.
  if (k < columns) {
    store8(out + k, kBlanks);
    for (int i = 0; i < std::min(columns - k, total - r); ++i) out[k + i] = work[r + i];
  }
  put_record(record, rec);
}

}  // namespace kal
