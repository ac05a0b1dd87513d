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

}  // namespace
}  // namespace kal::test
