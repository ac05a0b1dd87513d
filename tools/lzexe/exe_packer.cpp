// The packed program: a new MZ header without relocations, then the
// decompressor (unpack.asm) with its parameters and the original
// relocations, then the packed data (packed_model.h).
// At run time the data lies as low under the decompressor as it can while
// the image grows up towards it, so the packed program needs hardly more
// memory than the original.
#include "exe_packer.h"

#include <algorithm>
#include <cstring>

#include "lz_parse.h"
#include "match_finder.h"
#include "mz_header.h"
#include "lzexe/packed_program.h"
#include "packed_layout.h"
#include "packed_stream.h"
#include "unpack_code.h"

namespace kal::tools {
namespace {

// Candidates looked at per position, and rounds of parsing: more of
// either makes pager files hardly smaller (measured on the benchmark's
// files), only slower to pack.
constexpr int kMatchDepth = 256;
constexpr int kParseRounds = 5;

void pad_to_paragraph(std::vector<std::uint8_t>& v) {
  while (v.size() % 16) v.push_back(0);
}

std::size_t paras(std::size_t bytes) { return (bytes + 15) / 16; }

using namespace packed;

}  // namespace

PackResult pack_exe(const std::vector<std::uint8_t>& exe) {
  PackResult r;
  auto fail = [&](std::string why) {
    r.error = std::move(why);
    return r;
  };
  if (exe.size() < MzHeader::kSize || !has_exe_signature(exe)) return fail("is no EXE program");
  const MzHeader h = MzHeader::parse(exe.data());
  const std::int64_t load_size = h.file_size();
  const std::size_t header_bytes = std::size_t{h.header_paras} * 16;
  if (load_size < static_cast<std::int64_t>(header_bytes) || load_size > static_cast<std::int64_t>(exe.size()))
    return fail("has a damaged EXE header");
  if (static_cast<std::size_t>(load_size) < exe.size())
    return fail("carries data behind its program image (an overlay); it would not run packed");
  if (std::size_t{h.reloc_offset} + std::size_t{h.reloc_count} * 4 > exe.size())
    return fail("has a damaged relocation table");
  const std::uint8_t* image = exe.data() + header_bytes;
  const std::size_t image_size = static_cast<std::size_t>(load_size) - header_bytes;
  if (image_size == 0) return fail("has an empty program image");
  const std::uint8_t* code = kUnpackCode;
  const auto* magic = std::search(code, code + sizeof kUnpackCode, kMagic, kMagic + 4);
  const std::size_t params = static_cast<std::size_t>(magic - code) + 4;
  if (params != kParamsAt) return fail("cannot be packed: the decompressor's parameters are out of place");
  if (is_packed_program(exe)) return fail("is packed already");

  const std::span<const std::uint8_t> data(image, image_size);
  const MatchList matches(data, packed::kMaxLength, kMatchDepth, packed::kRecord);
  const std::vector<Step> steps = shortest_parse(data, matches, kParseRounds);
  const PackedStream bits = write_stream(data, steps);
  const std::size_t lead = bits.lead;

  // Decompressor, tables and relocations: one segment.
  std::vector<std::uint8_t> head(code, code + sizeof kUnpackCode);
  const std::size_t reloc_table = head.size();
  const std::uint8_t* rel = exe.data() + h.reloc_offset;
  head.insert(head.end(), rel, rel + std::size_t{h.reloc_count} * 4);
  if (head.size() > 0xFFF0) return fail("has too many relocations to be packed");
  pad_to_paragraph(head);

  const std::size_t head_paras = paras(head.size());
  const std::size_t bits_paras = paras(bits.bytes.size());
  const std::size_t move = head_paras + bits_paras;
  const std::size_t image_paras = paras(image_size);
  // The head goes above the unpacked image and above all that was loaded,
  // the data right below it, but never lower than lead allows.
  const std::size_t head_rel = std::max({image_paras, move, paras(lead) + bits_paras});
  const std::size_t bits_rel = head_rel - bits_paras;
  // The decompressor's stack segment above the head: its code tables, the
  // code lengths while it builds them, and its stack (unpack.asm says how
  // much).
  const std::size_t stack_bytes = MzHeader::word(head.data() + params + 2 * kStackBytes);
  const std::size_t stack_seg = head_rel + head_paras;
  const std::size_t needed = stack_seg + paras(stack_bytes);
  const std::size_t wanted = std::max(needed, image_paras + h.min_alloc);
  if (wanted - move > 0xFFFF || stack_seg > 0xFFFF) return fail("is too large to be packed");

  auto set = [&](Param p, std::size_t v) {
    MzHeader::put(head.data() + params + 2 * p, static_cast<std::uint16_t>(v));
  };
  set(kHeadParas, head_paras);
  set(kHeadRel, head_rel);
  set(kBitsParas, bits_paras);
  set(kBitsRel, bits_rel);
  set(kRelocCount, h.reloc_count);
  set(kRelocTable, reloc_table);
  set(kOrigIp, h.ip);
  set(kOrigCs, h.cs);
  set(kOrigSs, h.ss);
  set(kOrigSp, h.sp);

  std::vector<std::uint8_t> body = head;
  body.insert(body.end(), bits.bytes.begin(), bits.bytes.end());

  MzHeader out;
  out.header_paras = 2;
  out.reloc_count = 0;
  out.reloc_offset = 0x1C;
  out.set_file_size(static_cast<std::uint32_t>(32 + body.size()));
  out.min_alloc = static_cast<std::uint16_t>(wanted - move);
  if (h.max_alloc == 0xFFFF) {
    out.max_alloc = 0xFFFF;
  } else {
    std::size_t total = image_paras + h.max_alloc;
    std::size_t m = total > move ? total - move : 0;
    out.max_alloc = static_cast<std::uint16_t>(std::min<std::size_t>(std::max<std::size_t>(m, out.min_alloc), 0xFFFF));
  }
  out.cs = 0;
  out.ip = 0;
  out.ss = static_cast<std::uint16_t>(stack_seg);
  out.sp = static_cast<std::uint16_t>(stack_bytes);
  r.exe.assign(32, 0);
  out.store(r.exe.data());
  r.exe.insert(r.exe.end(), body.begin(), body.end());
  r.ok = true;
  return r;
}

}  // namespace kal::tools
