#include "text/decoders.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp437_stand_ins.h"
#include "platform/utf8.h"

namespace kal {

namespace {

// Writes the CP437 form of a character at q; returns the end.
char* put(char32_t u, char* start, char* q) {
  if (is_combining(u)) {
    if (q > start) q[-1] = static_cast<char>(with_accent(static_cast<std::uint8_t>(q[-1]), u));
    return q;
  }
  std::string_view s = cp437_for(u);
  std::memcpy(q, s.data(), s.size());
  return q + s.size();
}

// A character's CP437 form packed for a quick copy: up to four characters
// in the low bytes, their count above them; a combining accent counts 7.
constexpr std::uint64_t kAccent = 7;
std::uint64_t packed_form(char32_t u) {
  if (is_combining(u)) return kAccent << 32;
  std::string_view s = cp437_for(u);
  std::uint64_t f = 0;
  for (std::size_t i = 0; i < s.size(); ++i) f |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(s[i])) << (8 * i);
  return f | static_cast<std::uint64_t>(s.size()) << 32;
}

// Writes a packed form at q (four bytes, of which its count stay).
inline char* put_packed(std::uint64_t f, char32_t u, char* start, char* q) {
  const auto n = static_cast<std::size_t>(f >> 32);
  if (n == kAccent) return put(u, start, q);
  const auto chars = static_cast<std::uint32_t>(f);
  std::memcpy(q, &chars, 4);
  return q + n;
}

// Sixteen bytes from p: copied to q when all are ASCII, and then 16;
// else the count of ASCII bytes in front, which are copied too (with the
// rest of the sixteen after them, to be written over).
inline std::size_t ascii_step(const char* p, char* q) {
#if defined(__SSE2__)
  __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), w);
  auto high = static_cast<unsigned>(_mm_movemask_epi8(w));
  return high ? static_cast<std::size_t>(std::countr_zero(high)) : 16;
#else
  std::size_t n = 0;
  while (n < 16 && static_cast<std::uint8_t>(p[n]) < 0x80) {
    q[n] = p[n];
    ++n;
  }
  return n;
#endif
}

// UTF-8 by tables: two bytes (the most of most texts beyond ASCII) by the
// table of their 2,048 characters, longer ones by the lead byte's table.
// A character cut off by the piece's end goes through the byte-wise
// decoder. A byte that is no UTF-8 is "?"; so is a character that breaks
// off, and the byte that broke it starts afresh.
class Utf8Text final : public TextDecoder {
 public:
  Utf8Text() {
    for (char32_t u = 0; u < two_bytes_.size(); ++u) two_bytes_[u] = packed_form(u);
  }

  char* decode(std::string_view bytes, char* start, char* q) override {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      if (d_.pending()) {
        q = bytewise(static_cast<std::uint8_t>(*p), p, start, q);
        continue;
      }
      if (end - p >= 16) {
        const std::size_t n = ascii_step(p, q);
        p += n;
        q += n;
        if (n == 16) continue;
      } else if (static_cast<std::uint8_t>(*p) < 0x80) {
        *q++ = *p++;
        continue;
      }
      const Utf8Read r = read_utf8(p, static_cast<std::size_t>(end - p));
      if (r.kind == Utf8Read::Kind::cut) {
        q = bytewise(static_cast<std::uint8_t>(*p), p, start, q);  // goes on in the next piece, perhaps
        continue;
      }
      if (r.kind == Utf8Read::Kind::broken) {
        *q++ = '?';  // the byte after it starts afresh
      } else if (r.length == 2) {
        q = put_packed(two_bytes_[r.code], r.code, start, q);
      } else {
        q = put(r.code, start, q);
      }
      p += r.length;
    }
    return q;
  }

  char* finish(char*, char* q) override {
    if (d_.pending()) *q++ = '?';
    d_.reset();
    return q;
  }

 private:
  char* bytewise(std::uint8_t b, const char*& p, char* start, char* q) {
    char32_t u;
    switch (d_.feed(b, u)) {
      case Utf8Decoder::Step::done: q = put(u, start, q); ++p; break;
      case Utf8Decoder::Step::more: ++p; break;
      case Utf8Decoder::Step::broken: *q++ = '?'; break;
      case Utf8Decoder::Step::invalid: *q++ = '?'; ++p; break;
    }
    return q;
  }

  Utf8Decoder d_;
  std::array<std::uint64_t, 0x800> two_bytes_;  // U+0000 to U+07FF
};

// Each of the 256 bytes by its table entry. Windows-1252 leaves 81, 8D,
// 8F, 90 and 9D unused: they are "?". ISO-8859-1 reads as its subset.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

class Windows1252Text final : public TextDecoder {
 public:
  Windows1252Text() {
    for (int b = 0; b < 256; ++b)
      form_[b] = packed_form(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : static_cast<char32_t>(b));
  }

  char* decode(std::string_view bytes, char* start, char* q) override {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // Sixteen ASCII bytes a step; sixteen others byte by byte, by the table.
    while (end - p >= 16) {
      if (ascii_step(p, q) == 16) {
        p += 16;
        q += 16;
        continue;
      }
      for (const char* stop = p + 16; p < stop; ++p) q = put_packed(form_[static_cast<std::uint8_t>(*p)], 0, start, q);
    }
    for (; p < end; ++p) q = put_packed(form_[static_cast<std::uint8_t>(*p)], 0, start, q);
    return q;
  }
  char* finish(char*, char* q) override { return q; }

 private:
  std::array<std::uint64_t, 256> form_;
};

// UTF-16 in either byte order: a pair of surrogates is one character, a
// surrogate without its partner is "?", and so is a last odd byte.
class Utf16Text final : public TextDecoder {
 public:
  explicit Utf16Text(bool big_endian) : big_(big_endian) {}

  char* decode(std::string_view bytes, char* start, char* q) override {
    for (char c : bytes) {
      if (!have_byte_) {
        first_ = static_cast<std::uint8_t>(c);
        have_byte_ = true;
        continue;
      }
      have_byte_ = false;
      const auto second = static_cast<std::uint8_t>(c);
      const char16_t unit = big_ ? static_cast<char16_t>(first_ << 8 | second) : static_cast<char16_t>(second << 8 | first_);
      q = unit_(unit, start, q);
    }
    return q;
  }

  char* finish(char*, char* q) override {
    if (high_ || have_byte_) *q++ = '?';
    high_ = 0;
    have_byte_ = false;
    return q;
  }

 private:
  char* unit_(char16_t unit, char* start, char* q) {
    if (high_) {
      const char16_t high = high_;
      high_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF)
        return put(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00u), start, q);
      *q++ = '?';  // the high half alone; this unit stands by itself
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
      return q;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      *q++ = '?';
      return q;
    }
    return put(unit, start, q);
  }

  bool big_;
  bool have_byte_ = false;
  std::uint8_t first_ = 0;
  char16_t high_ = 0;
};

}  // namespace

std::unique_ptr<TextDecoder> make_decoder(const TextEncoding& e) {
  switch (e.kind) {
    case Encoding::cp437: return nullptr;
    case Encoding::utf8: return std::make_unique<Utf8Text>();
    case Encoding::utf16:
    case Encoding::utf16le: return std::make_unique<Utf16Text>(false);
    case Encoding::utf16be: return std::make_unique<Utf16Text>(true);
    case Encoding::windows1252: return std::make_unique<Windows1252Text>();
    case Encoding::named: return make_iconv_decoder(e.name);
  }
  return nullptr;
}

}  // namespace kal
