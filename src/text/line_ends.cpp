#include "text/line_ends.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kal {

namespace {

constexpr char kCtrlZ = 0x1A;

bool is_stop(char c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

// The first CR, LF or Ctrl-Z in [p, end), or end: sixteen or eight bytes
// a step. controls tells whether a byte before it is below 32.
const char* line_stop(const char* p, const char* end, bool& controls) {
  unsigned low = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), ctrl_z = _mm_set1_epi8(kCtrlZ);
  const __m128i most = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, cr), _mm_cmpeq_epi8(w, lf)), _mm_cmpeq_epi8(w, ctrl_z));
    // A byte of at most 31 equals its minimum with 31.
    auto below_32 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(w, most), w)));
    if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit))) {
      int at = std::countr_zero(mask);
      controls = (low | (below_32 & ((1u << at) - 1))) != 0;
      return p + at;
    }
    low |= below_32;
    p += 16;
  }
#endif
  while (p < end && !is_stop(*p)) low |= static_cast<std::uint8_t>(*p++) < 32;
  controls = low != 0;
  return p;
}

}  // namespace

bool LineSplitter::feed(std::string_view text, LineSink& sink) {
  if (ended_) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  if (after_cr_ && p < end) {
    after_cr_ = false;
    if (*p == '\n') ++p;
  }
  while (p < end) {
    bool controls = false;
    const char* stop = line_stop(p, end, controls);
    if (stop == end) {
      carry_.append(p, end);
      carry_controls_ |= controls;
      return true;
    }
    std::string_view line(p, static_cast<std::size_t>(stop - p));
    if (!carry_.empty()) {
      carry_.append(line);
      line = carry_;
      controls |= carry_controls_;
    }
    if (*stop == kCtrlZ) {
      ended_ = true;
      if (!line.empty()) sink.line(line, controls);
      carry_.clear();
      return false;
    }
    sink.line(line, controls);
    carry_.clear();
    carry_controls_ = false;
    p = stop + 1;
    if (*stop == '\r') {
      if (p == end) {
        after_cr_ = true;
      } else if (*p == '\n') {
        ++p;
      }
    }
  }
  return true;
}

void LineSplitter::finish(LineSink& sink) {
  if (!ended_ && !carry_.empty()) sink.line(carry_, carry_controls_);
  carry_.clear();
  carry_controls_ = false;
  ended_ = true;
}

}  // namespace kal
