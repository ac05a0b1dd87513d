// A text in an encoding the host's iconv knows: iconv gives the characters,
// the program's own table their CP437 codes, so the stand-ins are the same
// as for every other text.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437_stand_ins.h"
#include "text/decoders.h"

namespace kal {

namespace {

class IconvText final : public TextDecoder {
 public:
  explicit IconvText(iconv_t cd) : cd_(cd), units_(4096) {}
  ~IconvText() override { iconv_close(cd_); }
  IconvText(const IconvText&) = delete;
  IconvText& operator=(const IconvText&) = delete;

  char* decode(std::string_view bytes, char* start, char* q) override {
    // A character cut off by the last piece comes first.
    std::string in = std::move(held_);
    held_.clear();
    in.append(bytes);
    char* p = in.data();
    std::size_t left = in.size();
    while (left > 0) {
      char* o = reinterpret_cast<char*>(units_.data());
      std::size_t room = units_.size() * 4;
      const std::size_t r = iconv(cd_, &p, &left, &o, &room);
      const int err = r == static_cast<std::size_t>(-1) ? errno : 0;
      q = emit(static_cast<std::size_t>(o - reinterpret_cast<char*>(units_.data())) / 4, start, q);
      if (err == EINVAL && left <= kHeldMost) {  // a character the next piece completes
        held_.assign(p, left);
        break;
      }
      if (err != 0 && err != E2BIG) {  // a byte that makes no character
        *q++ = '?';
        ++p;
        --left;
      }
    }
    return q;
  }

  char* finish(char* start, char* q) override {
    if (!held_.empty()) *q++ = '?';
    held_.clear();
    // An encoding with shift states may have a character still to give.
    char* o = reinterpret_cast<char*>(units_.data());
    std::size_t room = units_.size() * 4;
    iconv(cd_, nullptr, nullptr, &o, &room);
    q = emit(static_cast<std::size_t>(o - reinterpret_cast<char*>(units_.data())) / 4, start, q);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return q;
  }

 private:
  char* emit(std::size_t count, char* start, char* q) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto* b = reinterpret_cast<const std::uint8_t*>(&units_[i]);
      const char32_t u = static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
      if (is_combining(u)) {
        if (q > start) q[-1] = static_cast<char>(with_accent(static_cast<std::uint8_t>(q[-1]), u));
        continue;
      }
      std::string_view s = cp437_for(u);
      std::memcpy(q, s.data(), s.size());
      q += s.size();
    }
    return q;
  }

  iconv_t cd_;
  std::vector<std::uint32_t> units_;  // UTF-32LE, as iconv writes it
  std::string held_;
};

}  // namespace

std::unique_ptr<TextDecoder> make_iconv_decoder(const std::string& name) {
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::make_unique<IconvText>(cd);
}

}  // namespace kal
