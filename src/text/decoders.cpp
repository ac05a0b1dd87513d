#include "text/decoders.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/cp437_stand_ins.h"
#include "platform/utf8.h"

namespace kal {

namespace {

constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Writes the CP437 form of a character at p; returns the end.
char* put(char32_t u, char* start, char* p) {
  if (is_combining(u)) {
    if (p > start) p[-1] = static_cast<char>(with_accent(static_cast<std::uint8_t>(p[-1]), u));
    return p;
  }
  std::string_view s = cp437_for(u);
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// Room for what the bytes may become; shrunk to what they became by done().
char* grow(std::string& out, std::size_t bytes) {
  const std::size_t at = out.size();
  out.resize(at + bytes * TextDecoder::kMostPerByte + TextDecoder::kMostPerByte);
  return out.data() + at;
}
void done(std::string& out, const char* end) { out.resize(static_cast<std::size_t>(end - out.data())); }

// ASCII bytes from p, eight a step, copied to q; returns how many.
std::size_t copy_ascii(const char* p, const char* end, char* q) {
  const char* from = p;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (w & kHighs) break;
    std::memcpy(q, p, 8);
    p += 8;
    q += 8;
  }
  while (p < end && static_cast<std::uint8_t>(*p) < 0x80) *q++ = *p++;
  return static_cast<std::size_t>(p - from);
}

// UTF-8 by the table of lead bytes: a whole character in the bytes at
// hand is read in one go; one cut off by the read's end goes through the
// byte-wise decoder. A byte that is no UTF-8 is "?"; so is a character
// that breaks off, and the byte that broke it starts afresh.
class Utf8Text final : public TextDecoder {
 public:
  void decode(std::string_view bytes, std::string& out) override {
    char* q = grow(out, bytes.size());
    char* const base = out.data();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      if (!d_.pending()) {
        std::size_t n = copy_ascii(p, end, q);
        p += n;
        q += n;
        if (p == end) break;
        const auto b = static_cast<std::uint8_t>(*p);
        const Utf8Lead l = kUtf8Leads[b];
        if (l.count == 0) {
          *q++ = '?';
          ++p;
          continue;
        }
        if (end - p > l.count) {
          char32_t u = l.bits;
          std::uint8_t lo = l.lo, hi = l.hi;
          int k = 1;
          for (; k <= l.count; ++k) {
            const auto c = static_cast<std::uint8_t>(p[k]);
            if (c < lo || c > hi) break;
            u = u << 6 | (c & 0x3Fu);
            lo = 0x80;
            hi = 0xBF;
          }
          if (k > l.count) {
            q = put(u, base, q);
          } else {
            *q++ = '?';  // broke off: the byte at k starts afresh
          }
          p += k;
          continue;
        }
      }
      char32_t u;
      switch (d_.feed(static_cast<std::uint8_t>(*p), u)) {
        case Utf8Decoder::Step::done: q = put(u, base, q); ++p; break;
        case Utf8Decoder::Step::more: ++p; break;
        case Utf8Decoder::Step::broken: *q++ = '?'; break;
        case Utf8Decoder::Step::invalid: *q++ = '?'; ++p; break;
      }
    }
    done(out, q);
  }
  void finish(std::string& out) override {
    if (d_.pending()) out += '?';
    d_.reset();
  }

 private:
  Utf8Decoder d_;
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
    for (int b = 0; b < 256; ++b) {
      char32_t u = b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : static_cast<char32_t>(b);
      std::string_view s = cp437_for(u);
      form_[b].fill(0);
      std::memcpy(form_[b].data(), s.data(), s.size());
      length_[b] = static_cast<std::uint8_t>(s.size());
    }
  }
  void decode(std::string_view bytes, std::string& out) override {
    char* q = grow(out, bytes.size());
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      std::size_t n = copy_ascii(p, end, q);
      p += n;
      q += n;
      while (p < end && static_cast<std::uint8_t>(*p) >= 0x80) {
        const auto b = static_cast<std::uint8_t>(*p++);
        std::memcpy(q, form_[b].data(), 4);
        q += length_[b];
      }
    }
    done(out, q);
  }
  void finish(std::string&) override {}

 private:
  std::array<std::array<char, 4>, 256> form_;
  std::array<std::uint8_t, 256> length_;
};

// UTF-16 in either byte order: a pair of surrogates is one character, a
// surrogate without its partner is "?", and so is a last odd byte.
class Utf16Text final : public TextDecoder {
 public:
  explicit Utf16Text(bool big_endian) : big_(big_endian) {}
  void decode(std::string_view bytes, std::string& out) override {
    char* q = grow(out, bytes.size());
    char* const base = out.data();
    for (char c : bytes) {
      if (!have_byte_) {
        first_ = static_cast<std::uint8_t>(c);
        have_byte_ = true;
        continue;
      }
      have_byte_ = false;
      const auto second = static_cast<std::uint8_t>(c);
      const char16_t unit = big_ ? static_cast<char16_t>(first_ << 8 | second) : static_cast<char16_t>(second << 8 | first_);
      q = unit_(unit, base, q);
    }
    done(out, q);
  }
  void finish(std::string& out) override {
    if (high_ || have_byte_) out += '?';
    high_ = 0;
    have_byte_ = false;
  }

 private:
  char* unit_(char16_t unit, char* base, char* q) {
    if (high_) {
      const char16_t high = high_;
      high_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF)
        return put(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00u), base, q);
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
    return put(unit, base, q);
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
