// The emulated PC itself: that it loads programs as DOS does, and that its
// services and stops behave, with a few hand-assembled programs.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <algorithm>

#include "stub/pager_file.h"
#include "support/dos_emulator.h"

namespace kal::test {
namespace {

TEST(DosEmulator, ComProgramStartsAsDosStartsIt) {
  DosEmulator pc;
  ASSERT_TRUE(pc.load(Bytes{0xEB, 0xFE}));  // jmp $
  EXPECT_EQ(pc.run(10'000), Stop::instruction_limit);
  const std::uint16_t psp = pc.psp();
  for (int r : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) EXPECT_EQ(pc.reg(r), psp);
  EXPECT_EQ(pc.reg(UC_X86_REG_IP), 0x100);
  EXPECT_EQ(pc.reg(UC_X86_REG_SP), 0xFFFE);
  EXPECT_EQ(pc.peekw(psp, 0xFFFE), 0) << "a RET leads to PSP:0000";
  EXPECT_EQ(pc.peekw(psp, 0), 0x20CD);
  EXPECT_EQ(pc.peekw(psp, 2), 0xA000) << "top of memory";
  EXPECT_EQ(pc.instructions(), 10'000u);
}

TEST(DosEmulator, ExeProgramIsRelocatedAndGetsItsOwnStack) {
  // mov ax,SEG data; mov ds,ax; mov al,[0]; mov ah,4Ch; int 21h -- the data
  // paragraph follows the code and holds 42.
  Bytes image = {0xB8, 0x01, 0x00, 0x8E, 0xD8, 0xA0, 0x00, 0x00, 0xB4, 0x4C, 0xCD, 0x21, 0, 0, 0, 0, 42};
  image.resize(32, 0);
  Bytes f(64, 0);
  auto put = [&](int at, std::uint16_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  f[0] = 'M';
  f[1] = 'Z';
  put(2, 64);      // bytes in the last page
  put(4, 1);       // pages
  put(6, 1);       // relocations
  put(8, 2);       // header paragraphs
  put(0x0A, 0x10);
  put(0x0C, 0x10);
  put(0x0E, 2);    // SS:SP right after the image
  put(0x10, 0x100);
  put(0x18, 0x1C);
  put(0x1C, 1);    // the word at 0000:0001 holds a segment
  std::copy(image.begin(), image.end(), f.begin() + 32);

  DosEmulator pc;
  ASSERT_TRUE(pc.load(f)) << pc.load_error();
  const std::uint16_t load_seg = static_cast<std::uint16_t>(pc.psp() + 0x10);
  EXPECT_EQ(pc.reg(UC_X86_REG_CS), load_seg);
  EXPECT_EQ(pc.reg(UC_X86_REG_SS), load_seg + 2);
  EXPECT_EQ(pc.reg(UC_X86_REG_DS), pc.psp());
  EXPECT_EQ(pc.peekw(pc.psp(), 2), pc.psp() + 0x10 + 2 + 0x10) << "block of image and maximum allocation";
  ASSERT_EQ(pc.run(), Stop::ended) << pc.fault();
  EXPECT_EQ(pc.exit_code(), 42);
}

TEST(DosEmulator, ExeThatDoesNotFitIsRefused) {
  DosOptions o;
  o.memory_top = static_cast<std::uint16_t>(o.psp + 0x100);
  DosEmulator pc(o);
  EXPECT_FALSE(pc.load(mz_from_com(Bytes(8000, 0x90))));
  EXPECT_EQ(pc.load_error(), "insufficient memory");
}

// Where each loader draws the line for a COM file, and what an EXE brings
// into memory: its declared image and nothing after it, the rest of the
// memory as the loader left it.
TEST(DosEmulator, LoadersRefuseComFilesAsTheirDosDoes) {
  struct Case {
    const char* name;
    DosOptions options;
    std::size_t largest;  // the longest COM file that starts
  };
  const Case cases[] = {
      {"MS-DOS 3 to 6", ms_dos_loader(), 0xFEFF},
      {"MS-DOS 3.3", ms_dos_loader(3), 0xFEFF},
      {"MS-DOS 2", dos2_loader(), 0xFFFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t size : {c.largest, c.largest + 1, std::size_t{200000}}) {
      Bytes com(size, 0x90);
      com[0] = 0xEB;  // jmp $
      com[1] = 0xFE;
      DosEmulator pc(c.options);
      bool loaded = pc.load(com);
      EXPECT_EQ(loaded, size <= c.largest) << size << " bytes";
      if (!loaded) {
        EXPECT_EQ(pc.load_error(), "program too big to fit in memory");
      }
    }
  }
  // The default loader reads what fits the segment, however long the file.
  DosEmulator pc;
  EXPECT_TRUE(pc.load(Bytes(200000, 0x90)));
}

TEST(DosEmulator, ExeBringsItsDeclaredImageAndLeavesTheMemoryPastItStale) {
  Bytes com(1000, 0x90);
  com[0] = 0xEB;
  com[1] = 0xFE;
  Bytes exe = mz_from_com(com);
  exe.insert(exe.end(), 500, 0x55);  // data behind the image, for the program to read itself
  for (const DosOptions& o : {ms_dos_loader(), dos2_loader()}) {
    SCOPED_TRACE(int{o.dos_major});
    DosEmulator pc(o);
    ASSERT_TRUE(pc.load(exe)) << pc.load_error();
    std::vector<std::uint8_t> m = pc.read(DosEmulator::linear(pc.psp(), 0x100), 1600);
    EXPECT_TRUE(std::equal(com.begin(), com.end(), m.begin()));
    EXPECT_TRUE(std::all_of(m.begin() + 1000, m.end(), [](std::uint8_t b) { return b == kStaleByte; }));
  }
}

TEST(DosEmulator, ProgramsOwnInterruptVectorIsTaken) {
  // Points INT 60h at a handler that sets AL=7 and returns; exits with AL.
  Bytes com = {0xB8, 0x60, 0x25, 0xBA, 0x10, 0x01, 0xCD, 0x21, 0xCD, 0x60,
               0xB4, 0x4C, 0xCD, 0x21, 0x90, 0x90, 0xB0, 0x07, 0xCF};
  DosEmulator pc;
  ASSERT_TRUE(pc.load(com));
  ASSERT_EQ(pc.run(), Stop::ended) << pc.fault();
  EXPECT_EQ(pc.exit_code(), 7);
  EXPECT_TRUE(pc.unhandled().empty());
}

TEST(DosEmulator, KeyReadWaitsForTheTestAndDosOutputIsKept) {
  // mov ah,0; int 16h; mov dl,al; mov ah,2; int 21h; mov ah,4Ch; int 21h
  Bytes com = {0xB4, 0x00, 0xCD, 0x16, 0x88, 0xC2, 0xB4, 0x02, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21};
  DosEmulator pc;
  ASSERT_TRUE(pc.load(com));
  EXPECT_EQ(pc.run(), Stop::waiting_for_key);
  EXPECT_EQ(pc.run(), Stop::waiting_for_key) << "still no key";
  pc.type("x");
  ASSERT_EQ(pc.run(), Stop::ended);
  EXPECT_EQ(pc.output(), "x");
  EXPECT_EQ(pc.char_at(0, 0), 'x') << "DOS output reaches the screen";
  EXPECT_EQ(pc.exit_code(), 'x');
}

TEST(DosEmulator, ServiceOfTheTestsOwnComesFirst) {
  // int 21h with AH=99h, which DOS does not know; then exit with AL.
  Bytes com = {0xB4, 0x99, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21};
  DosEmulator pc;
  pc.on_interrupt(0x21, [](DosEmulator& d) {
    if (d.ah() != 0x99) return false;
    d.set_reg(UC_X86_REG_AX, 0x9905);
    return true;
  });
  ASSERT_TRUE(pc.load(com));
  ASSERT_EQ(pc.run(), Stop::ended);
  EXPECT_EQ(pc.exit_code(), 5);
  EXPECT_TRUE(pc.unhandled().empty());
}

// Single INT 21h calls with the registers a test gives: the program is
// "int 21h; jmp $", started anew at the INT for each call.
struct DosCalls {
  explicit DosCalls(DosOptions o = {}) : pc(o) { loaded = pc.load(Bytes{0xCD, 0x21, 0xEB, 0xFE}); }
  void call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    pc.set_reg(UC_X86_REG_AX, ax);
    pc.set_reg(UC_X86_REG_BX, bx);
    pc.set_reg(UC_X86_REG_CX, cx);
    pc.set_reg(UC_X86_REG_DX, dx);
    pc.set_reg(UC_X86_REG_IP, 0x100);
    pc.set_carry(false);
    EXPECT_EQ(pc.run(3), Stop::instruction_limit) << pc.fault();
  }
  std::uint16_t ax() const { return pc.reg(UC_X86_REG_AX); }
  std::uint32_t dx_ax() const { return (std::uint32_t{pc.reg(UC_X86_REG_DX)} << 16) | ax(); }
  bool carry() const {
    std::uint64_t f = 0;
    uc_reg_read(const_cast<DosEmulator&>(pc).engine(), UC_X86_REG_EFLAGS, &f);
    return f & 1;
  }
  void put_name(const std::string& name) {
    std::vector<std::uint8_t> b(name.begin(), name.end());
    b.push_back(0);
    pc.write(DosEmulator::linear(pc.psp(), 0x200), b);
  }
  DosEmulator pc;
  bool loaded = false;
};

TEST(DosEmulator, DosThreeAndLaterNameTheProgramBehindTheEnvironment) {
  for (std::uint8_t major : {2, 3, 6}) {
    SCOPED_TRACE(int{major});
    DosOptions o;
    o.dos_major = major;
    o.program_path = "C:\\DOS\\LISTE.COM";
    DosCalls d(o);
    std::uint16_t env = d.pc.peekw(d.pc.psp(), 0x2C);
    std::vector<std::uint8_t> e = d.pc.read(DosEmulator::linear(env, 0), 256);
    std::size_t end = 0;
    while (e[end] != 0 || e[end + 1] != 0) ++end;  // the empty string after the last
    std::string behind(e.begin() + static_cast<long>(end) + 2, e.begin() + static_cast<long>(end) + 22);
    if (major < 3)
      EXPECT_EQ(behind, std::string(20, '\0'));
    else
      EXPECT_EQ(behind, std::string("\1\0C:\\DOS\\LISTE.COM\0", 20));
    d.call(0x3000);
    EXPECT_EQ(d.ax() & 0xFF, major);
  }
}

TEST(DosEmulator, FilesOpenReadSeekAndClose) {
  DosCalls d;
  Bytes text(300);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(i);
  d.pc.add_file("C:\\TEXTE\\Brief.TXT", text);
  const std::uint16_t buf = 0x400, seg = d.pc.psp();
  auto bytes_read = [&](std::size_t n) { return d.pc.read(DosEmulator::linear(seg, buf), n); };

  d.put_name("c:\\texte\\brief.txt");  // letter case aside
  d.call(0x3D01, 0, 0, 0x200);
  EXPECT_TRUE(d.carry());
  EXPECT_EQ(d.ax(), 5) << "for reading only";
  d.call(0x3D00, 0, 0, 0x200);
  ASSERT_FALSE(d.carry());
  const std::uint16_t h = d.ax();
  EXPECT_EQ(h, 5) << "the first handle after the standard ones";
  EXPECT_EQ(d.pc.open_files(), 1);

  d.call(0x4202, h, 0, 0);
  EXPECT_EQ(d.dx_ax(), 300u) << "the end: the size";
  d.call(0x4200, h, 0, 290);
  EXPECT_EQ(d.dx_ax(), 290u);
  d.call(0x3F00, h, 20, buf);
  ASSERT_FALSE(d.carry());
  EXPECT_EQ(d.ax(), 10) << "up to the end";
  EXPECT_EQ(bytes_read(10), Bytes(text.begin() + 290, text.end()));
  d.call(0x3F00, h, 20, buf);
  EXPECT_EQ(d.ax(), 0) << "at the end";
  d.call(0x4201, h, 0xFFFF, 0xFFF6);  // back 10 from where it is
  EXPECT_EQ(d.dx_ax(), 290u);
  d.call(0x4201, h, 0xFFFF, 0xF000);
  EXPECT_TRUE(d.carry()) << "before the start";

  // A file removed while open still reads; opening it again fails.
  d.pc.remove_file("C:\\TEXTE\\BRIEF.TXT");
  d.call(0x4200, h, 0, 4);
  d.call(0x3F00, h, 3, buf);
  EXPECT_EQ(bytes_read(3), (Bytes{4, 5, 6}));
  d.call(0x3D00, 0, 0, 0x200);
  EXPECT_TRUE(d.carry());
  EXPECT_EQ(d.ax(), 2) << "file not found";

  // Reads made to fail after one more.
  d.pc.fail_reads_after(1);
  d.call(0x3F00, h, 1, buf);
  EXPECT_FALSE(d.carry());
  d.call(0x3F00, h, 1, buf);
  EXPECT_TRUE(d.carry());
  EXPECT_EQ(d.ax(), 5);
  EXPECT_EQ(d.pc.file_reads(), 4) << "the failed one not counted";

  d.call(0x3E00, h);
  EXPECT_FALSE(d.carry());
  EXPECT_EQ(d.pc.open_files(), 0);
  d.call(0x3F00, h, 1, buf);
  EXPECT_TRUE(d.carry());
  EXPECT_EQ(d.ax(), 6) << "a closed handle";
  EXPECT_TRUE(d.pc.unhandled().empty());
  d.call(0x3F00, 0, 1, buf);
  EXPECT_EQ(d.pc.unhandled().size(), 1u) << "the keyboard is no file here";
}

TEST(DosEmulator, ProgramsOwnFileIsThereUnderItsName) {
  DosCalls d;
  d.put_name("C:\\PAGER.COM");
  d.call(0x3D00, 0, 0, 0x200);
  ASSERT_FALSE(d.carry());
  d.call(0x4202, d.ax(), 0, 0);
  EXPECT_EQ(d.dx_ax(), 4u);
}

TEST(DosEmulator, RowsFollowTheBiosDataAreaAndBeepsAreCounted) {
  // mov ax,0E07h; int 10h; mov ah,2; mov dl,7; int 21h; jmp $
  DosEmulator pc;
  ASSERT_TRUE(pc.load(Bytes{0xB8, 0x07, 0x0E, 0xCD, 0x10, 0xB4, 0x02, 0xB2, 0x07, 0xCD, 0x21, 0xEB, 0xFE}));
  EXPECT_EQ(pc.rows(), 25);
  pc.poke(0x40, 0x84, 49);
  EXPECT_EQ(pc.rows(), 50);
  pc.poke(0x40, 0x84, 0);
  EXPECT_EQ(pc.rows(), 25) << "cards before the EGA leave it zero";
  pc.poke(0x40, 0x84, 42);
  EXPECT_EQ(pc.run(10), Stop::instruction_limit);
  EXPECT_EQ(pc.beeps(), 2);
  EXPECT_EQ(pc.rows(), 43);
  EXPECT_EQ(pc.row_text(0), std::string(80, ' ')) << "a beep writes nothing";
}

}  // namespace
}  // namespace kal::test
