#include "text/columns.h"

#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kal {

namespace {

constexpr std::uint8_t kTab = 9, kBs = 8;

bool is_control(std::uint8_t b) { return b >= 1 && b < 32; }

// The first control code (1 to 31) in [p, end), or end: sixteen bytes a step.
const char* next_control(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1), most = _mm_set1_epi8(30);
  while (end - p >= 16) {
    // b - 1 wraps 0 round to 255; a control code is then at most 30.
    __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), one);
    if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, most), v))))
      return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  while (p < end && !is_control(static_cast<std::uint8_t>(*p))) ++p;
  return p;
}

}  // namespace

std::string_view line_columns(std::string_view line, bool controls, std::string& cells) {
  if (!controls) return line;
  cells.clear();
  std::size_t col = 0;
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end) {
    const auto b = static_cast<std::uint8_t>(*p);
    if (b == kTab) {
      col = (col / 8 + 1) * 8;
      ++p;
      continue;
    }
    if (b == kBs) {
      if (col > 0) --col;
      ++p;
      continue;
    }
    if (col >= cells.size()) {
      // At the end of what is written: the run up to the next control code
      // goes on at once, after the blanks a TAB left.
      cells.resize(col, ' ');
      const char* run = p;
      p = next_control(p, end);
      if (p > run) {
        cells.append(run, p);
        col += static_cast<std::size_t>(p - run);
        continue;
      }
      cells += ' ';  // another control code: a blank
      ++col;
      ++p;
      continue;
    }
    // Over a column written before, after a BS.
    const char c = is_control(b) ? ' ' : static_cast<char>(b);
    if (!(c == '_' && cells[col] != ' ')) cells[col] = c;
    ++col;
    ++p;
  }
  return cells;
}

}  // namespace kal

