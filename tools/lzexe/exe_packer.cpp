// The packed program: a new MZ header without relocations, then the
// decompressor (unpack.asm) with its parameters and the original
// relocations, then one bit stream with the code tables and the data.
// At run time the data lies as low under the decompressor as it can while
// the image grows up towards it, so the packed program needs hardly more
// memory than the original.
// LZ4's high-compression match finder does the parsing; its block is recast
// into the decompressor's sequences, and every byte of them is
// Huffman-coded, since plain text repeats too little for LZ4's bytes to
// pack well on their own.
#include "exe_packer.h"

#include <lz4hc.h>

#include <algorithm>
#include <cstring>
#include <queue>

#include "mz_header.h"
#include "unpack_code.h"

namespace kal::tools {
namespace {

constexpr std::size_t kMaxRun = 0xF000;  // longest count in one sequence
constexpr int kMaxCodeLength = 15;

// Matches shorter than this become literals. Measured on pager files,
// every match LZ4 finds pays for itself once all is Huffman-coded, so this
// is LZ4's own minimum; kept as the place to tune it.
constexpr std::size_t kMinMatch = 4;

struct Sequence {
  std::size_t lit_start, lit_count;
  std::size_t match_length;  // 0 = none
  std::uint16_t distance;
};

bool parse_lz4(const std::vector<std::uint8_t>& block, std::vector<Sequence>& out) {
  std::size_t p = 0, pos = 0;
  auto count = [&](std::size_t n) {
    if (n == 15) {
      std::uint8_t b;
      do {
        if (p >= block.size()) return std::size_t{0};
        b = block[p++];
        n += b;
      } while (b == 255);
    }
    return n;
  };
  while (p < block.size()) {
    std::uint8_t token = block[p++];
    std::size_t lits = count(token >> 4);
    Sequence s{pos, lits, 0, 0};
    p += lits;
    pos += lits;
    if (p > block.size()) return false;
    if (p == block.size()) {
      out.push_back(s);
      break;
    }
    if (p + 2 > block.size()) return false;
    s.distance = static_cast<std::uint16_t>(block[p] | (block[p + 1] << 8));
    p += 2;
    s.match_length = count(token & 15) + 4;
    pos += s.match_length;
    out.push_back(s);
  }
  return true;
}

// The decoder's symbols in the order it reads them, each from one of the
// codes, with the bytes of the image it writes once it has read it.
struct Symbols {
  enum Kind { kToken, kLiteral, kDistLow, kDistHigh, kKinds };
  struct Symbol {
    Kind kind;
    std::uint8_t b;
    std::size_t writes = 0;
  };
  std::vector<Symbol> seq;
  void put(std::uint8_t b, Kind k = kToken, std::size_t writes = 0) { seq.push_back({k, b, writes}); }
  void lit(std::uint8_t b) { put(b, kLiteral, 1); }
  void count(std::size_t n) {
    if (n < 15) return;
    n -= 15;
    while (n >= 255) {
      put(255);
      n -= 255;
    }
    put(static_cast<std::uint8_t>(n));
  }
  // One token with its counts: the literals, then a match of length len (0: none).
  void sequence(const std::uint8_t* lits, std::size_t n, std::size_t len, std::uint16_t distance) {
    std::size_t m = len ? len - 3 : 0;
    put(static_cast<std::uint8_t>((std::min<std::size_t>(n, 15) << 4) | std::min<std::size_t>(m, 15)));
    count(n);
    for (std::size_t i = 0; i < n; ++i) lit(lits[i]);
    if (len) {
      count(m);
      put(static_cast<std::uint8_t>(distance >> 8), kDistHigh);
      put(static_cast<std::uint8_t>(distance), kDistLow, len);
    }
  }
};

// Code lengths of at most kMaxCodeLength bits for the symbols that occur.
std::vector<int> code_lengths(std::vector<std::uint64_t> freq) {
  std::vector<int> len(256, 0);
  int used = 0;
  for (auto f : freq) used += f != 0;
  if (used == 0) return len;
  if (used == 1) {
    for (int s = 0; s < 256; ++s)
      if (freq[s]) len[s] = 1;
    return len;
  }
  for (;;) {
    struct Node {
      std::uint64_t w;
      int left, right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<std::uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int s = 0; s < 256; ++s)
      if (freq[s]) {
        nodes.push_back({freq[s], -1, s});
        heap.push({freq[s], static_cast<int>(nodes.size() - 1)});
      }
    while (heap.size() > 1) {
      auto a = heap.top();
      heap.pop();
      auto b = heap.top();
      heap.pop();
      nodes.push_back({a.first + b.first, a.second, b.second});
      heap.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
    }
    std::fill(len.begin(), len.end(), 0);
    int deepest = 0;
    std::vector<std::pair<int, int>> stack{{heap.top().second, 0}};
    while (!stack.empty()) {
      auto [n, d] = stack.back();
      stack.pop_back();
      if (nodes[n].left < 0) {
        len[nodes[n].right] = d;
        deepest = std::max(deepest, d);
      } else {
        stack.push_back({nodes[n].left, d + 1});
        stack.push_back({nodes[n].right, d + 1});
      }
    }
    if (deepest <= kMaxCodeLength) return len;
    for (auto& f : freq)
      if (f) f = (f + 1) / 2;  // flatten and try again
  }
}

// A canonical code: the counts per length and the symbols in code order,
// as the decoder reads them, and each symbol's code.
struct Code {
  std::vector<int> len;
  std::uint32_t codes[256] = {};
};

Code make_code(const std::vector<std::uint64_t>& freq) {
  Code c;
  c.len = code_lengths(freq);
  std::uint16_t counts[16] = {};
  std::vector<std::uint8_t> symbols;
  for (int l = 1; l <= kMaxCodeLength; ++l)
    for (int s = 0; s < 256; ++s)
      if (c.len[s] == l) {
        ++counts[l];
        symbols.push_back(static_cast<std::uint8_t>(s));
      }
  std::uint32_t next = 0;
  std::size_t k = 0;
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    for (int i = 0; i < counts[l]; ++i) c.codes[symbols[k++]] = next++;
    next <<= 1;
  }
  return c;
}

class BitWriter {
 public:
  void put(std::uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      acc_ = static_cast<std::uint8_t>((acc_ << 1) | ((code >> i) & 1));
      if (++n_ == 8) {
        bytes.push_back(acc_);
        acc_ = 0;
        n_ = 0;
      }
    }
  }
  std::size_t bit_count() const { return bytes.size() * 8 + static_cast<std::size_t>(n_); }
  void finish() {
    if (n_) bytes.push_back(static_cast<std::uint8_t>(acc_ << (8 - n_)));
    n_ = 0;
  }
  std::vector<std::uint8_t> bytes;

 private:
  std::uint8_t acc_ = 0;
  int n_ = 0;
};

void pad_to_paragraph(std::vector<std::uint8_t>& v) {
  while (v.size() % 16) v.push_back(0);
}

std::size_t paras(std::size_t bytes) { return (bytes + 15) / 16; }

// Offsets of the parameters after the magic, as unpack.asm lays them out.
enum Param { kHeadParas, kHeadRel, kBitsParas, kBitsRel, kRelocCount, kRelocTable, kOrigIp, kOrigCs, kOrigSs, kOrigSp, kStackBytes };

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
  const auto* magic = std::search(code, code + sizeof kUnpackCode, "KVLZ", "KVLZ" + 4);
  const std::size_t params = static_cast<std::size_t>(magic - code) + 4;
  if (image_size >= params && std::memcmp(image + params - 4, "KVLZ", 4) == 0) return fail("is packed already");

  // The matches, found by LZ4 HC at its strongest level.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(image_size))));
  int n = LZ4_compress_HC(reinterpret_cast<const char*>(image), reinterpret_cast<char*>(block.data()),
                          static_cast<int>(image_size), static_cast<int>(block.size()),
                          12);
  if (n <= 0) return fail("could not be compressed");
  block.resize(static_cast<std::size_t>(n));
  std::vector<Sequence> seqs;
  if (!parse_lz4(block, seqs)) return fail("could not be compressed");

  // The decompressor's stream; long counts are split, and matches too
  // short to pay for their distance become literals.
  Symbols syms;
  std::size_t pending = 0, pending_at = 0;  // literals not yet written
  for (const Sequence& s : seqs) {
    if (!pending) pending_at = s.lit_start;
    pending += s.lit_count;
    std::size_t len = s.match_length;
    if (len && len < kMinMatch) {
      pending += len;
      continue;
    }
    while (pending > kMaxRun) {
      syms.sequence(image + pending_at, kMaxRun, 0, 0);
      pending_at += kMaxRun;
      pending -= kMaxRun;
    }
    std::size_t first = len;
    if (first > kMaxRun) {
      first = kMaxRun;
      if (len - first < 4) first -= 4;
    }
    if (pending || first) syms.sequence(image + pending_at, pending, first, s.distance);
    pending = 0;
    len -= first;
    while (len) {
      std::size_t piece = len;
      if (piece > kMaxRun) {
        piece = kMaxRun;
        if (len - piece < 4) piece -= 4;
      }
      syms.sequence(nullptr, 0, piece, s.distance);
      len -= piece;
    }
  }
  while (pending) {
    std::size_t n = std::min(pending, kMaxRun);
    syms.sequence(image + pending_at, n, 0, 0);
    pending_at += n;
    pending -= n;
  }
  syms.put(0);

  // The three codes (distances' low bytes go plain), and the bit stream in
  // the order the decoder reads it: first the code lengths, 4 bits each, a
  // 0 followed by 4 bits n for n + 1 symbols without a code.
  std::vector<std::vector<std::uint64_t>> freq(Symbols::kKinds, std::vector<std::uint64_t>(256, 0));
  for (const auto& sym : syms.seq) ++freq[sym.kind][sym.b];
  std::vector<Code> codes;
  for (const auto& f : freq) codes.push_back(make_code(f));
  BitWriter bits;
  for (int k : {Symbols::kToken, Symbols::kLiteral, Symbols::kDistHigh}) {
    const std::vector<int>& len = codes[k].len;
    for (int s = 0; s < 256;) {
      if (len[s]) {
        bits.put(static_cast<std::uint32_t>(len[s]), 4);
        ++s;
        continue;
      }
      int run = 0;
      while (s + run < 256 && run < 16 && !len[s + run]) ++run;
      bits.put(0, 4);
      bits.put(static_cast<std::uint32_t>(run - 1), 4);
      s += run;
    }
  }
  // How far the image, as it grows, may come up to the data: when it has
  // read a whole byte of the stream the decoder never needs that byte
  // again. lead is the most the written image ever runs ahead of the bytes
  // read, so data that begins lead bytes up is never overwritten unread.
  std::size_t written = 0, lead = 0;
  for (const auto& sym : syms.seq) {
    if (sym.kind == Symbols::kDistLow) bits.put(sym.b, 8);
    else bits.put(codes[sym.kind].codes[sym.b], codes[sym.kind].len[sym.b]);
    if (sym.writes) {
      written += sym.writes;
      lead = std::max(lead, written - std::min(written, bits.bit_count() / 8));
    }
  }
  bits.finish();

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
