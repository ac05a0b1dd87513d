// lzexe.exe as the host program it is: the packed program must reach its
// entry with the same memory image and registers as the original, for
// images that stress the decompressor (segment ends, long runs, long
// literal stretches, relocations), and the tool's errors leave files alone.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <array>

#include "compression/tool_run.h"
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
    // Repeats at distances near 64 KB, across segment ends.
    Bytes b = random_bytes(0xFFF0, 6);
    Bytes again(b.begin(), b.begin() + 30000);
    b.insert(b.end(), again.begin(), again.end());
    v.push_back(img("far_matches", b, 40));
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
}

INSTANTIATE_TEST_SUITE_P(Images, PackedImage, ::testing::ValuesIn(image_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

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
