// The packed program read back: its EXE header, the head with the
// decompressor's parameters and the relocations, then the packed data, as
// exe_packer.cpp lays them out.
#include "lzexe/packed_program.h"

#include <algorithm>
#include <cstring>

#include "mz_header.h"
#include "packed_layout.h"
#include "packed_reader.h"

namespace kal::tools {

namespace {

using namespace packed;

struct Layout {
  std::size_t load_at = 0, load_size = 0;  // the load image in the file, as far as it goes
  bool cut = false;                        // the file ends before the header says
  std::size_t head_bytes = 0;
  const std::uint8_t* params = nullptr;
  std::uint16_t param(Param p) const { return MzHeader::word(params + 2 * p); }
};

// The load image and the head's parameters, when the file has them.
bool layout_of(std::span<const std::uint8_t> file, Layout& l) {
  if (file.size() < MzHeader::kSize || file[0] != 'M' || file[1] != 'Z') return false;
  const MzHeader h = MzHeader::parse(file.data());
  const std::int64_t end = h.file_size();
  l.load_at = std::size_t{h.header_paras} * 16;
  if (end < static_cast<std::int64_t>(l.load_at) || file.size() < l.load_at) return false;
  l.cut = end > static_cast<std::int64_t>(file.size());
  l.load_size = std::min(static_cast<std::size_t>(end), file.size()) - l.load_at;
  if (l.load_size < kParamsAt + 2 * kParams) return false;
  const std::uint8_t* head = file.data() + l.load_at;
  if (std::memcmp(head + kMagicAt, kMagic, sizeof kMagic) != 0) return false;
  l.params = head + kParamsAt;
  l.head_bytes = std::size_t{l.param(kHeadParas)} * 16;
  return true;
}

}  // namespace

bool is_packed_program(std::span<const std::uint8_t> file) {
  Layout l;
  return layout_of(file, l);
}

UnpackedProgram unpack_program(std::span<const std::uint8_t> file) {
  UnpackedProgram r;
  auto fail = [&](std::string why) {
    r.error = std::move(why);
    return r;
  };
  Layout l;
  if (!layout_of(file, l)) return fail("is no program packed by lzexe");
  if (l.cut) {
    r.cut = true;
    return fail("is cut short");
  }
  if (l.head_bytes < kParamsAt + 2 * kParams || l.head_bytes > l.load_size) return fail("has a damaged head");
  const std::uint8_t* head = file.data() + l.load_at;
  const std::size_t relocs = l.param(kRelocCount), table = l.param(kRelocTable);
  if (table + 4 * relocs > l.head_bytes) return fail("has a damaged relocation table");
  const std::span<const std::uint8_t> bits(head + l.head_bytes, l.load_size - l.head_bytes);
  // The data fills its paragraphs but the last.
  const std::size_t bits_paras = l.param(kBitsParas);
  if (bits_paras != (bits.size() + 15) / 16) return fail("has packed data of the wrong size");
  // The image grows up to the head's new place; the data waits at its own.
  const std::size_t limit = std::min(kMaxImage, std::size_t{l.param(kHeadRel)} * 16);
  ReadStream s = read_stream(bits, limit, std::size_t{l.param(kBitsRel)} * 16);
  if (!s.ok) {
    r.cut = s.cut;
    return fail(s.error);
  }
  r.image = std::move(s.image);
  r.ip = l.param(kOrigIp);
  r.cs = l.param(kOrigCs);
  r.ss = l.param(kOrigSs);
  r.sp = l.param(kOrigSp);
  for (std::size_t i = 0; i < relocs; ++i)
    r.relocations.emplace_back(MzHeader::word(head + table + 4 * i), MzHeader::word(head + table + 4 * i + 2));
  r.ok = true;
  return r;
}

}  // namespace kal::tools
