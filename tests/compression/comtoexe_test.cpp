// comtoexe.exe as the host program it is: the EXE program it writes starts
// as DOS starts the COM program (same registers, same bytes at PSP:0100h,
// the zero word on the stack), and its errors are clear and leave no file.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <array>

#include "compression/tool_run.h"
#include "platform/dos/names.h"
#include "support/dos_emulator.h"

namespace kal::test {
namespace {

// The test program: INT 21h with AH=0FFh (the test's own service, which
// notes the registers), then RET, which must end the program through the
// zero word on the stack and INT 20h at PSP:0000.
Bytes probe_com(std::size_t size) {
  Bytes b = random_bytes(size, 11);
  const std::uint8_t code[] = {0xB4, 0xFF, 0xCD, 0x21, 0xC3};
  std::copy(std::begin(code), std::end(code), b.begin());
  return b;
}

struct Start {
  Stop stop = Stop::fault;
  int exit_code = -1;
  std::array<std::uint16_t, 8> regs{};  // CS DS ES SS SP IP, PSP, memory top
  Bytes bytes;                          // from PSP:0100h
};

Start run_probe(const Bytes& program, std::size_t com_size, ComLimit limit = ComLimit::whole) {
  DosOptions opt;
  opt.junk = 0x5A;
  opt.com_limit = limit;
  DosEmulator pc(opt);
  Start s;
  EXPECT_TRUE(pc.load(program)) << pc.load_error();
  pc.on_interrupt(0x21, [&](DosEmulator& m) {
    if (m.ah() != 0xFF) return false;
    int ids[] = {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_SP, UC_X86_REG_IP};
    for (int i = 0; i < 6; ++i) s.regs[i] = m.reg(ids[i]);
    s.regs[6] = m.psp();
    s.regs[7] = m.peekw(m.psp(), 2);
    s.bytes = m.read(DosEmulator::linear(m.psp(), 0x100), com_size);
    return true;
  });
  s.stop = pc.run();
  s.exit_code = pc.exit_code();
  return s;
}

Bytes convert(const Bytes& com, const std::string& name = "PROBE.COM", const std::string& out = "PROBE.EXE") {
  TempDir dir{false};
  write_bytes(dir / name, com);
  ToolResult r = run_tool(tool("comtoexe.exe"), {name}, dir.path);
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(read_bytes(dir / name), com) << "the COM file must stay";
  return read_bytes(dir / out);
}

TEST(Comtoexe, StartsLikeTheComProgram) {
  // Up to the longest file whose bytes end 512 bytes below the top of its
  // segment, where the stack's room begins.
  for (std::size_t size : {5u, 3000u, 0xFD00u}) {
    Bytes com = probe_com(size);
    Bytes exe = convert(com);
    ASSERT_GE(exe.size(), 2u);
    EXPECT_EQ(exe[0], 'M');
    Start want = run_probe(com, size, ComLimit::segment);
    Start got = run_probe(exe, size);
    EXPECT_EQ(got.stop, Stop::ended) << size;
    EXPECT_EQ(got.exit_code, 0) << size;
    EXPECT_EQ(got.regs, want.regs) << size;
    EXPECT_EQ(got.regs[0], got.regs[6]) << "CS = PSP";
    EXPECT_EQ(got.regs[4], 0xFFFE);
    EXPECT_TRUE(got.bytes == com) << size;
  }
}

TEST(Comtoexe, LongFileKeepsAllItsBytesAndItsStackApart) {
  // From the first file that reaches into the stack's room at the top of
  // the COM segment on, and beyond one segment: every byte is loaded, and
  // the stack with 512 bytes of room below it lies past them.
  for (std::size_t size : {0xFD01u, 0xFE00u, 0xFFF0u, 0x10000u, 150000u}) {
    Bytes com = probe_com(size);
    Start got = run_probe(convert(com), size);
    EXPECT_EQ(got.stop, Stop::ended) << size;
    EXPECT_EQ(got.exit_code, 0) << size;
    EXPECT_EQ(got.regs[0], got.regs[6]) << size;
    EXPECT_EQ(got.regs[1], got.regs[6]) << size;
    const std::uint32_t image_end = std::uint32_t{got.regs[6]} * 16 + 0x100 + static_cast<std::uint32_t>(size);
    EXPECT_GE(std::uint32_t{got.regs[3]} * 16 + got.regs[4] - 512, image_end) << size;
    EXPECT_GE(std::uint32_t{got.regs[3]} * 16, image_end) << size;
    EXPECT_TRUE(got.bytes == com) << size;
  }
}

TEST(CompanionPrograms, RefuseAHugeFileWithoutReadingIt) {
  // 221 MB, as the pager file of a very long text may be: both tools refuse
  // it by its size, so its bytes never take their memory.
  struct Case {
    const char* tool;
    const char* file;
    const char* arg;
  } cases[] = {{"comtoexe.exe", "HUGE.COM", "HUGE.COM"}, {"lzexe.exe", "HUGE.EXE", "HUGE"}};
  for (const Case& c : cases) {
    TempDir dir{false};
    write_bytes(dir / c.file, Bytes{'M', 'Z'});
    fs::resize_file(dir / c.file, 221'000'000);  // sparse: no disk taken
    ToolResult r = run_tool(tool(c.tool), {c.arg}, dir.path);
    EXPECT_EQ(r.code, 5) << c.tool << ": " << r.output;
    EXPECT_NE(r.output.find("too large"), std::string::npos) << c.tool << ": " << r.output;
    EXPECT_LT(r.max_rss_kb, 64 * 1024) << c.tool;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << c.tool;
  }
}

TEST(Comtoexe, LargestFileItTakesStillLoadsIn576KB) {
  // The limit it names: a file of that size runs with its PSP, prologue and
  // stack in the 576 KB above a PSP at 1000h; one byte more is refused.
  TempDir dir{false};
  write_bytes(dir / "BIG.COM", Bytes(0x90000, 0x90));
  ToolResult r = run_tool(tool("comtoexe.exe"), {"BIG.COM"}, dir.path);
  std::size_t at = r.output.find("at most ");
  ASSERT_NE(at, std::string::npos) << r.output;
  const std::size_t limit = std::stoul(r.output.substr(at + 8));
  for (std::size_t size : {limit, limit + 1}) {
    write_bytes(dir / "BIG.COM", probe_com(size));
    r = run_tool(tool("comtoexe.exe"), {"BIG.COM"}, dir.path);
    if (size > limit) {
      EXPECT_NE(r.code, 0) << size;
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.output;
    Start got = run_probe(read_bytes(dir / "BIG.EXE"), size);
    EXPECT_EQ(got.stop, Stop::ended) << size;
    EXPECT_EQ(got.exit_code, 0) << size;
    EXPECT_TRUE(got.bytes == probe_com(size)) << size;
  }
}

TEST(Comtoexe, ExtensionFollowsTheLetterCaseOfTheName) {
  Bytes com = probe_com(100);
  EXPECT_FALSE(convert(com, "brief.com", "brief.exe").empty());
  EXPECT_FALSE(convert(com, "Brief.COM", "Brief.EXE").empty());
}

TEST(Comtoexe, TakesDosAndHostNames) {
  TempDir dir{false};
  fs::create_directories(dir / "out");
  Bytes com = probe_com(100);
  write_bytes(dir / "out" / "BRIEF.COM", com);
  std::string dos = "C:" + (dir.path / "OUT").string() + "\\brief.com";
  for (char& ch : dos)
    if (ch == '/') ch = '\\';
  ToolResult r = run_tool(tool("comtoexe.exe"), {dos});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::exists(dir / "out" / "BRIEF.EXE"));
  fs::remove(dir / "out" / "BRIEF.EXE");
  r = run_tool(tool("comtoexe.exe"), {"out/BRIEF.COM"}, dir.path);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::exists(dir / "out" / "BRIEF.EXE"));
}

TEST(Comtoexe, FindsFilesUnderTheirAliases) {
  // The program names a long host folder by its 8.3 alias.
  TempDir dir{false};
  fs::create_directories(dir / "Mein langer Ordner");
  Bytes com = probe_com(100);
  write_bytes(dir / "Mein langer Ordner" / "handbuch-neu.com", com);
  Str dos = host_names::dos_form((dir / "Mein langer Ordner" / "handbuch-neu.com").string());
  ASSERT_NE(dos.view().find('~'), std::string_view::npos) << dos.str();
  ToolResult r = run_tool(tool("comtoexe.exe"), {dos.str()});
  ASSERT_EQ(r.code, 0) << dos.str() << ": " << r.output;
  EXPECT_TRUE(fs::exists(dir / "Mein langer Ordner" / "handbuch-neu.exe"));
}

TEST(Comtoexe, RefusesWhatIsNoComProgram) {
  struct Case {
    const char* name;
    Bytes file;
    int make = 1;  // 0 nothing, 1 file, 2 directory
    const char* says;
  } cases[] = {
      {"missing", {}, 0, "not found"},
      {"empty", {}, 1, "empty"},
      {"exe_already", Bytes{'M', 'Z', 0, 0, 1, 0}, 1, "EXE"},
      {"exe_zm", Bytes{'Z', 'M', 0, 0}, 1, "EXE"},
      {"too_large", Bytes(0x90000, 0x90), 1, "too large"},
      {"directory", {}, 2, "cannot read"},
  };
  for (const Case& c : cases) {
    TempDir dir{false};
    if (c.make == 1) write_bytes(dir / "PROG.COM", c.file);
    if (c.make == 2) fs::create_directories(dir / "PROG.COM");
    ToolResult r = run_tool(tool("comtoexe.exe"), {"PROG.COM"}, dir.path);
    EXPECT_NE(r.code, 0) << c.name;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.name << ": " << r.output;
    EXPECT_FALSE(fs::exists(dir / "PROG.EXE")) << c.name;
  }
  EXPECT_NE(run_tool(tool("comtoexe.exe"), {}).code, 0);
}

}  // namespace
}  // namespace kal::test
