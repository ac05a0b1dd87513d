// lzexe.exe as the host program it is: the packed program must reach its
// entry with the same memory image and registers as the original, for
// images that stress the decompressor (segment ends, long runs, long
// literal stretches, relocations, pager files), the host-side unpacker
// must give back that same image, and the tool's errors leave files alone.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <array>

#include "compression/tool_run.h"
#include "lzexe/packed_program.h"
#include "stub/pager_file.h"
#include "support/dos_emulator.h"

namespace kal::test {
namespace {

// What a program finds when it starts: its registers and its memory.
struct EntryState {
  Stop stop = Stop::fault;
  std::array<std::uint16_t, 14> regs{};
  Bytes image;
  std::uint16_t memory_top = 0;
  std::uint64_t instructions = 0;
  std::string fault;
};

// Runs a program up to its first INT 21h, which every test image has at
// its entry point.
EntryState run_to_entry(const Bytes& exe, std::size_t image_size, int junk = 0xCC, std::uint16_t psp = 0x1000) {
  DosOptions opt;
  opt.junk = junk;
  opt.psp = psp;
  DosEmulator pc(opt);
  EntryState e;
  if (!pc.load(exe)) {
    e.fault = pc.load_error();
    return e;
  }
  bool seen = false;
  pc.on_interrupt(0x21, [&](DosEmulator& m) {
    if (seen) return false;
    seen = true;
    int ids[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
                 UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_CS, UC_X86_REG_IP,
                 UC_X86_REG_SS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FLAGS};
    for (std::size_t i = 0; i < std::size(ids); ++i) e.regs[i] = m.reg(ids[i]);
    e.regs[13] &= 0x0600;  // IF and DF: the flags DOS defines
    e.image = m.read(DosEmulator::linear(static_cast<std::uint16_t>(m.psp() + 0x10), 0), image_size);
    e.memory_top = m.peekw(m.psp(), 2);
    e.instructions = m.total_instructions();
    m.end_program(0);
    return true;
  });
  e.stop = pc.run(400'000'000);
  e.fault = pc.fault();
  return e;
}

Bytes pack(const Bytes& exe, std::string* message = nullptr) {
  TempDir dir{false};
  write_bytes(dir / "PROG.EXE", exe);
  ToolResult r = run_tool(tool("lzexe.exe"), {"PROG"}, dir.path);
  if (message) *message = r.output;
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(read_bytes(dir / "PROG.OLD"), exe);
  return read_bytes(dir / "PROG.EXE");
}

Bytes text_records(int lines) {
  const char* words[] = {"Die ", "Datei ", "wird ", "nun ", "gepackt, ", "und ", "der ", "Text ", "bleibt ",
                         "lesbar. ", "Kalvisto ", "zeigt ", "jede ", "Zeile ", "an. "};
  Bytes b;
  std::mt19937 g(7);
  for (int i = 0; i < lines; ++i) {
    std::string line;
    int target = static_cast<int>(g() % 79);
    while (static_cast<int>(line.size()) < target) line += words[g() % std::size(words)];
    line.resize(std::min<std::size_t>(line.size(), 80), ' ');
    line.resize(80, ' ');
    b.insert(b.end(), line.begin(), line.end());
  }
  b.push_back(27);
  return b;
}

struct ImageCase {
  const char* name;
  Bytes image;
  std::uint16_t entry;  // image offset of the INT 21h
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocs{};
  std::uint16_t min_alloc = 0x100, max_alloc = 0xFFFF;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

ImageCase img(const char* name, Bytes image, std::uint16_t entry) { return ImageCase{name, std::move(image), entry, {}}; }

// A pager file of the text's lines, as the writer lays it out.
Bytes pager_of(const Bytes& text, std::size_t most_lines = 7000) {
  PagerText t;
  std::string cur;
  for (std::size_t i = 0; i < text.size() && t.lines.size() < most_lines; ++i) {
    const std::uint8_t c = text[i];
    if (c == '\r' || c == '\n') {
      t.lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += static_cast<char>(c < 32 ? ' ' : c);
    }
  }
  if (!cur.empty() && t.lines.size() < most_lines) t.lines.push_back(cur);
  return pager_file(t);
}

ExeSpec spec_of(const ImageCase& c) {
  ExeSpec s;
  s.image = c.image;
  s.image[c.entry] = 0xCD;
  s.image[c.entry + 1] = 0x21;
  s.relocs = c.relocs;
  s.cs = static_cast<std::uint16_t>(c.entry >> 4);
  s.ip = static_cast<std::uint16_t>(c.entry & 15);
  std::uint16_t paras = static_cast<std::uint16_t>((c.image.size() + 15) / 16);
  s.ss = paras;  // the stack lies in the minimum allocation
  s.sp = 0x0FF0;
  s.min_alloc = c.min_alloc;
  s.max_alloc = c.max_alloc;
  return s;
}

std::vector<ImageCase> image_cases() {
  std::vector<ImageCase> v;
  v.push_back(img("pager_records", [] {
                 Bytes b = random_bytes(600, 1);
                 Bytes t = text_records(300);
                 b.insert(b.end(), t.begin(), t.end());
                 return b;
               }(), 0));
  v.push_back(img("incompressible", random_bytes(40000, 2), 100));
  v.push_back(img("blank_run_past_three_segments", [] {
                 Bytes b(200000, ' ');
                 b[0] = 1;
                 b[199999] = 2;
                 return b;
               }(), 16));
  v.push_back(img("literal_stretch_past_a_segment", random_bytes(70001, 3), 0x8000));
  // The packed data waits inside the space the image grows into: a stretch
  // that packs well, before or after one that does not, brings the growing
  // image closest to the data not yet read.
  auto joined = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  v.push_back(img("random_then_blanks", joined(random_bytes(30000, 8), Bytes(100000, ' ')), 8));
  v.push_back(img("blanks_then_random", joined(Bytes(100000, ' '), random_bytes(30000, 9)), 8));
  v.push_back(img("records_then_random", joined(text_records(600), random_bytes(3000, 10)), 8));
  v.push_back(img("tiny", random_bytes(5, 4), 1));
  v.push_back({"odd_size_with_fixed_memory", random_bytes(1001, 5), 999, {}, 0x200, 0x200});
  {
    ImageCase c = img("relocations", text_records(900), 2);
    for (int i = 0; i < 3000; ++i)
      c.relocs.push_back({static_cast<std::uint16_t>((i * 23) % 4000 + 4), static_cast<std::uint16_t>(i % 4)});
    c.relocs.push_back({0xFFFE, 0x0000});  // the last word of the first segment
    c.relocs.push_back({0x000E, 0x0FFF});  // far into the image
    v.push_back(c);
  }
  {
    // Repeats of every length around the longest match, each after a
    // stretch that stops a longer one.
    Bytes b = random_bytes(300, 11);
    for (std::size_t len = 250; len <= 520; len += 9) {
      Bytes more = random_bytes(7, static_cast<unsigned>(len));
      b.insert(b.end(), more.begin(), more.end());
      b.insert(b.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(len));
    }
    v.push_back(img("repeats_around_the_longest_match", b, 4));
  }
  v.push_back(img("empty_pager_text", pager_of({}), 0));
  v.push_back(img("one_record", pager_of({'E', 'i', 'n', 's', '\r', '\n'}), 0));
  v.push_back(img("pager_of_the_manual", pager_of(read_bytes(out_dir() + "/kalvisto.doc")), 0));
  {
    Bytes licences;
    for (const char* f : {"GPL-3", "LGPL-2.1", "GPL-2"}) {
      Bytes b = read_bytes(std::string("/usr/share/common-licenses/") + f);
      licences.insert(licences.end(), b.begin(), b.end());
    }
    licences.resize(std::min<std::size_t>(licences.size(), 60 * 1024));
    v.push_back(img("pager_of_licence_texts", pager_of(licences), 0));
  }
  {
    // Repeats at distances near 64 KB, across segment ends.
    Bytes b = random_bytes(0xFFF0, 6);
    Bytes again(b.begin(), b.begin() + 30000);
    b.insert(b.end(), again.begin(), again.end());
    v.push_back(img("far_matches", b, 40));
  }
  {
    // Copies from beyond 128 KB back, whose distances take two whole bytes
    // of plain bits, and whole records from as far: the text at the end
    // lies 1,806 records after its first place.
    Bytes text = text_records(100);
    text.pop_back();  // the records without the end mark
    const Bytes stretch = random_bytes(3200, 12);
    Bytes b = joined(joined(text, stretch), Bytes(130000, ' '));
    b = joined(joined(b, random_bytes(7, 13)), stretch);
    b = joined(joined(b, random_bytes(73, 14)), text);
    v.push_back(img("copies_beyond_128_kb", b, 40));
  }
  return v;
}

class PackedImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(PackedImage, StartsAsTheOriginal) {
  const ImageCase& c = GetParam();
  Bytes original = make_exe(spec_of(c));
  Bytes packed = pack(original);
  // The header asks for all the memory the decompressor uses (its stack is
  // the highest) and for at least what the original asked for.
  auto word = [&](const Bytes& b, int at) { return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8); };
  auto image_paras = [&](const Bytes& b) {
    std::uint32_t size = word(b, 4) * 512 - (word(b, 2) ? 512 - word(b, 2) : 0);
    return (size - word(b, 8) * 16 + 15) / 16;
  };
  std::uint32_t packed_top = image_paras(packed) + word(packed, 10);
  EXPECT_LE(word(packed, 14) * 16 + word(packed, 16), packed_top * 16) << c.name << ": stack outside the memory";
  EXPECT_GE(packed_top, image_paras(original) + word(original, 10)) << c.name;
  // The host-side unpacker gives back the image and the entry.
  const ExeSpec made = spec_of(c);
  const kal::tools::UnpackedProgram host = kal::tools::unpack_program(packed);
  ASSERT_TRUE(host.ok) << c.name << ": " << host.error;
  EXPECT_TRUE(host.image == made.image) << c.name << ": the host unpacks another image";
  EXPECT_EQ(host.relocations, made.relocs) << c.name;
  EXPECT_EQ((std::array{host.cs, host.ip, host.ss, host.sp}), (std::array{made.cs, made.ip, made.ss, made.sp}));
  // Loaded low as well, where a copy from far back must never take a
  // segment below 0 (that wraps to the start of memory only on an 8086).
  for (std::uint16_t psp : {0x1000, 0x0100}) {
    EntryState want = run_to_entry(original, c.image.size(), 0xCC, psp);
    ASSERT_EQ(want.stop, Stop::ended) << want.fault;
    for (int junk : {0xCC, 0x00}) {
      EntryState got = run_to_entry(packed, c.image.size(), junk, psp);
      ASSERT_EQ(got.stop, Stop::ended) << c.name << ": " << got.fault;
      EXPECT_EQ(got.regs, want.regs) << c.name << " at " << psp;
      EXPECT_TRUE(got.image == want.image) << c.name << " at " << psp << ": the unpacked image differs";
      EXPECT_GE(got.memory_top, want.memory_top) << c.name << " at " << psp;
    }
  }
  // What the decompressor leaves before the program runs, relocated; the
  // host's image, relocated alike, is the same.
  Bytes relocated = host.image;
  const std::uint16_t load = 0x1000 + 0x10;
  for (auto [off, seg] : host.relocations) {
    const std::size_t at = std::size_t{seg} * 16 + off;
    const std::uint16_t w = static_cast<std::uint16_t>(relocated[at] | (relocated[at + 1] << 8)) + load;
    put16(relocated, at, w);
  }
  EXPECT_TRUE(run_to_entry(packed, c.image.size()).image == relocated) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Images, PackedImage, ::testing::ValuesIn(image_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every way a file can fail to be a whole packed program: the host-side
// unpacker says so and reads nothing outside the bytes given.
TEST(HostUnpacker, RefusesForeignCutAndDamagedFiles) {
  ImageCase c = img("text", text_records(300), 0);
  const Bytes original = make_exe(spec_of(c));
  const Bytes packed = pack(original);
  ASSERT_TRUE(kal::tools::unpack_program(packed).ok);
  const std::size_t data_at = 32 + std::size_t{packed[32 + 7]} * 16 + std::size_t{packed[32 + 8]} * 256 * 16;
  struct Case {
    std::string name;
    Bytes file;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"text", Bytes{'H', 'a', 'l', 'l', 'o', '\r', '\n'}},
      {"plain_exe", original},
      {"header_only", Bytes(packed.begin(), packed.begin() + 32)},
  };
  for (std::size_t cut : {packed.size() - 1, packed.size() - 2, data_at + 5, data_at, std::size_t{40}}) {
    Bytes b(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    cases.push_back({"cut_at_" + std::to_string(cut), b});
    // The header made to say the cut size: only the data tells.
    put16(b, 2, static_cast<std::uint16_t>(b.size() % 512));
    put16(b, 4, static_cast<std::uint16_t>((b.size() + 511) / 512));
    cases.push_back({"cut_and_header_at_" + std::to_string(cut), b});
  }
  for (std::size_t at : {data_at, data_at + 1, data_at + 3, data_at + 40}) {
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      Bytes b = packed;
      b[at] ^= flip;
      cases.push_back({"data_byte_" + std::to_string(at) + "_flipped_" + std::to_string(flip), b});
    }
  }
  {
    Bytes b = packed;
    put16(b, 32 + 7, 0xFFFF);  // the head larger than the file
    cases.push_back({"head_too_large", b});
  }
  {
    Bytes b = packed;
    put16(b, 32 + 7 + 2 * 3, 0);  // the data's place below the image
    cases.push_back({"data_overwritten_unread", b});
  }
  for (const Case& k : cases) {
    const kal::tools::UnpackedProgram r = kal::tools::unpack_program(k.file);
    if (r.ok) {
      // A flipped bit may still make a stream that reads; then it is
      // whole and within its bounds, but never the original.
      EXPECT_FALSE(r.image == spec_of(c).image && k.file != packed) << k.name;
      EXPECT_LE(r.image.size(), kal::tools::kMaxImage) << k.name;
    } else {
      EXPECT_FALSE(r.error.empty()) << k.name;
      EXPECT_TRUE(r.image.empty()) << k.name;
    }
  }
  EXPECT_FALSE(kal::tools::is_packed_program(original));
  EXPECT_TRUE(kal::tools::is_packed_program(packed));
}

TEST(Lzexe, PacksTextFarBelowItsSize) {
  ImageCase c = img("text", text_records(400), 0);
  Bytes original = make_exe(spec_of(c));
  Bytes packed = pack(original);
  EXPECT_LT(packed.size() * 4, original.size());
}

TEST(Lzexe, KeepsTheLetterCaseOfTheName) {
  TempDir dir{false};
  Bytes exe = make_exe(spec_of(img("x", text_records(100), 0)));
  write_bytes(dir / "brief.exe", exe);
  ToolResult r = run_tool(tool("lzexe.exe"), {"BRIEF"}, dir.path);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(read_bytes(dir / "brief.old"), exe);
  EXPECT_LT(read_bytes(dir / "brief.exe").size(), exe.size());
  EXPECT_FALSE(fs::exists(dir / "BRIEF.EXE"));
}

TEST(Lzexe, TakesDosNames) {
  TempDir dir{false};
  fs::create_directories(dir / "out");
  Bytes exe = make_exe(spec_of(img("x", text_records(10), 0)));
  write_bytes(dir / "out" / "BRIEF.EXE", exe);
  std::string dos = "C:" + (dir.path / "OUT").string() + "\\BRIEF";
  for (char& ch : dos)
    if (ch == '/') ch = '\\';
  ToolResult r = run_tool(tool("lzexe.exe"), {dos});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(read_bytes(dir / "out" / "BRIEF.OLD"), exe);
}

TEST(Lzexe, RefusesWhatItCannotPackAndLeavesItAlone) {
  Bytes plain = make_exe(spec_of(img("x", text_records(10), 0)));
  Bytes overlay = plain;
  overlay.insert(overlay.end(), {1, 2, 3, 4});
  Bytes truncated(plain.begin(), plain.end() - 10);
  struct Case {
    const char* name;
    Bytes file;
    bool create = true;
  } cases[] = {
      {"missing", {}, false},
      {"not_an_exe", Bytes{0xEB, 0x10, 0x90, 0x90}},
      {"empty", {}},
      {"overlay_data", overlay},
      {"truncated", truncated},
      {"packed_already", pack(plain)},
  };
  for (const Case& c : cases) {
    TempDir dir{false};
    if (c.create) write_bytes(dir / "PROG.EXE", c.file);
    ToolResult r = run_tool(tool("lzexe.exe"), {"PROG"}, dir.path);
    EXPECT_NE(r.code, 0) << c.name;
    EXPECT_NE(r.output.find("lzexe: "), std::string::npos) << c.name << ": " << r.output;
    EXPECT_FALSE(fs::exists(dir / "PROG.OLD")) << c.name;
    if (c.create) {
      EXPECT_EQ(read_bytes(dir / "PROG.EXE"), c.file) << c.name;
    }
  }
  EXPECT_NE(run_tool(tool("lzexe.exe"), {}).code, 0);
}

}  // namespace
}  // namespace kal::test
