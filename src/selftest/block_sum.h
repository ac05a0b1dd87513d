#pragma once
// The sum of a block of the program file, the one the self-test compares
// and the checksum file maker stores: each byte added, as an unsigned
// value, to a 32-bit sum that wraps. Both sides use this one function, so
// they agree however the bytes are read. Header-only, for the maker.
//
// Sixteen bytes at a time with SSE2 (each instruction sums 8 bytes into a
// 64-bit lane), eight at a time in one 64-bit word elsewhere; the same sum.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kal {

namespace block_sum_parts {

inline std::uint32_t bytewise(const std::uint8_t* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

// Eight bytes a word: the bytes at even and at odd places are added in
// four 16-bit lanes. A lane takes at most 2 x 255 a word, so 128 words fit.
inline std::uint32_t by_words(const std::uint8_t* p, std::size_t n) {
  constexpr std::uint64_t kEveryOther = 0x00FF00FF00FF00FFull;
  constexpr std::uint64_t kHalves = 0x0000FFFF0000FFFFull;
  std::uint32_t sum = 0;
  while (n >= 8) {
    const std::size_t words = std::min<std::size_t>(n / 8, 128);
    std::uint64_t lanes = 0;
    for (std::size_t i = 0; i < words; ++i) {
      std::uint64_t w;
      std::memcpy(&w, p + 8 * i, 8);
      lanes += (w & kEveryOther) + ((w >> 8) & kEveryOther);
    }
    lanes = (lanes & kHalves) + ((lanes >> 16) & kHalves);
    sum += static_cast<std::uint32_t>(lanes) + static_cast<std::uint32_t>(lanes >> 32);
    p += 8 * words;
    n -= 8 * words;
  }
  return sum + bytewise(p, n);
}

#if defined(__SSE2__)
// The sum of absolute differences from zero is the sum of the bytes: eight
// bytes into each 64-bit lane, which cannot overflow before 2^56 bytes.
inline std::uint32_t by_vectors(const std::uint8_t* p, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, b = zero;
  for (; n >= 64; p += 64, n -= 64) {
    const auto* v = reinterpret_cast<const __m128i*>(p);
    a = _mm_add_epi64(a, _mm_sad_epu8(_mm_loadu_si128(v), zero));
    b = _mm_add_epi64(b, _mm_sad_epu8(_mm_loadu_si128(v + 1), zero));
    a = _mm_add_epi64(a, _mm_sad_epu8(_mm_loadu_si128(v + 2), zero));
    b = _mm_add_epi64(b, _mm_sad_epu8(_mm_loadu_si128(v + 3), zero));
  }
  for (; n >= 16; p += 16, n -= 16)
    a = _mm_add_epi64(a, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
  std::uint64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(a, b));
  return static_cast<std::uint32_t>(lanes[0] + lanes[1]) + bytewise(p, n);
}
#endif

}  // namespace block_sum_parts

inline std::uint32_t block_sum(const std::uint8_t* bytes, std::size_t count) {
#if defined(__SSE2__)
  return block_sum_parts::by_vectors(bytes, count);
#else
  return block_sum_parts::by_words(bytes, count);
#endif
}

}  // namespace kal
