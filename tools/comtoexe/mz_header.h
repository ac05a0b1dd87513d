#pragma once
// The MZ header of a DOS EXE program: the fixed 28 bytes, read and written
// little-endian.
#include <array>
#include <cstdint>
#include <vector>

namespace kal::tools {

struct MzHeader {
  std::uint16_t last_page_bytes = 0;  // bytes in the last 512-byte page, 0 = full
  std::uint16_t pages = 0;
  std::uint16_t reloc_count = 0;
  std::uint16_t header_paras = 0;
  std::uint16_t min_alloc = 0;
  std::uint16_t max_alloc = 0;
  std::uint16_t ss = 0, sp = 0, checksum = 0, ip = 0, cs = 0;
  std::uint16_t reloc_offset = 0;
  std::uint16_t overlay = 0;

  static constexpr std::size_t kSize = 28;

  // The bytes that DOS loads: file size from the header minus the header.
  std::int64_t file_size() const {
    std::int64_t n = std::int64_t{pages} * 512;
    if (last_page_bytes) n -= 512 - last_page_bytes;
    return n;
  }
  void set_file_size(std::uint32_t n) {
    pages = static_cast<std::uint16_t>((n + 511) / 512);
    last_page_bytes = static_cast<std::uint16_t>(n % 512);
  }

  static std::uint16_t word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
  static void put(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }

  static MzHeader parse(const std::uint8_t* p) {
    MzHeader h;
    h.last_page_bytes = word(p + 2);
    h.pages = word(p + 4);
    h.reloc_count = word(p + 6);
    h.header_paras = word(p + 8);
    h.min_alloc = word(p + 10);
    h.max_alloc = word(p + 12);
    h.ss = word(p + 14);
    h.sp = word(p + 16);
    h.checksum = word(p + 18);
    h.ip = word(p + 20);
    h.cs = word(p + 22);
    h.reloc_offset = word(p + 24);
    h.overlay = word(p + 26);
    return h;
  }
  void store(std::uint8_t* p) const {
    p[0] = 'M';
    p[1] = 'Z';
    put(p + 2, last_page_bytes);
    put(p + 4, pages);
    put(p + 6, reloc_count);
    put(p + 8, header_paras);
    put(p + 10, min_alloc);
    put(p + 12, max_alloc);
    put(p + 14, ss);
    put(p + 16, sp);
    put(p + 18, checksum);
    put(p + 20, ip);
    put(p + 22, cs);
    put(p + 24, reloc_offset);
    put(p + 26, overlay);
  }
};

inline bool has_exe_signature(const std::vector<std::uint8_t>& b) {
  return b.size() >= 2 && ((b[0] == 'M' && b[1] == 'Z') || (b[0] == 'Z' && b[1] == 'M'));
}

}  // namespace kal::tools
