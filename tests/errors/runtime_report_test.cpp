#include "errors/runtime_report.h"

#include "platform/pc.h"
#include "screen/screen_fixture.h"

namespace kal::test {
namespace {

class RuntimeReportTest : public ScreenTest {
 protected:
  RuntimeReportTest() { install_exit_handler(); }
  Str line(int row1) { return row_text(fake, row1); }
};

int g_previous_ran = 0;
void previous_handler() { ++g_previous_ran; }

TEST_F(RuntimeReportTest, OwnCodesAndBreakAreSilentAndTheChainGoesOn) {
  for (int code : {0, 1, 2, 3, 255}) {
    FakePc machine;
    window_system_startup();
    machine.machine.exit.exit_proc = previous_handler;
    install_exit_handler();
    for (int i = 0; i < 2000; ++i) machine.machine.con.poke(i, Cell{'#', 0x1E});
    const auto screen = machine.machine.con.cells();
    g_previous_ran = 0;
    EXPECT_EQ(machine.run([&] { halt(code); }), code);
    EXPECT_EQ(machine.machine.con.cells(), screen) << code;
    EXPECT_EQ(g_previous_ran, 1) << code;
  }
}

TEST_F(RuntimeReportTest, EveryWindowErrorStaysSilentCode4Too) {
  for (int code = 1; code <= 4; ++code) {
    FakePc machine;
    window_system_startup();
    install_exit_handler();
    EXPECT_EQ(machine.run([&] { window_error(code); }), code);
    EXPECT_EQ(row_text(machine, 1), Str("Programm interner Fehler!"));
  }
}

TEST_F(RuntimeReportTest, ADosErrorCode4IsReported) {
  // Only the window error's own end is silent; fault 4 is not.
  fake.keys.key(13);
  EXPECT_EQ(fake.run([] { run_error(4, 0); }), 3);
  EXPECT_EQ(line(3), Str("Typ of error: Too many open files (no handles left)."));
}

TEST_F(RuntimeReportTest, HeapOverflowReport) {
  fake.keys.type("abc\bd\r");
  EXPECT_EQ(fake.run([] { pc().heap.take(500000); }), 3);
  // The window system's 9136 bytes stand at the heap's start (1000:0000).
  EXPECT_EQ(line(1), Str());
  EXPECT_EQ(line(2), Str("Morlan M4-Compiler v[1.1]: RunTime Error 203 at 123B:0000"));
  EXPECT_EQ(line(3), Str("Typ of error: Heap overflow error! Not enough memory!"));
  EXPECT_EQ(line(4), Str());
  EXPECT_EQ(line(5), Str("System abandoned, PC: $1000:0000"));
  EXPECT_EQ(line(6), Str("Exit procedurechain : $0000:0000"));
  EXPECT_EQ(line(7), Str("Heap origin at      : $1000:0000"));
  EXPECT_EQ(line(8), Str("Heap pointer at     : $123B:0000"));
  EXPECT_EQ(line(9), Str("Max. free memory    : 390864"));
  EXPECT_EQ(line(10), Str());
  // What was typed is echoed in light magenta and edited by Backspace.
  EXPECT_EQ(line(11), Str("Hit the [ENTER] key to quit to system.abd"));
  EXPECT_EQ(at(1, 2).attr, 0x0F);
  EXPECT_EQ(at(1, 11).attr, 0x0F);
  EXPECT_EQ(at(39, 11), (Cell{'a', 0x0D}));
  EXPECT_EQ(line(12), Str());
  EXPECT_EQ(con().where_y(), 12);  // the line end after Enter
}

TEST_F(RuntimeReportTest, WaitsForEnterNotForOtherKeys) {
  fake.keys.type("x", 100);
  fake.keys.key(27, 200);
  fake.keys.ext(72, 300);
  fake.keys.type("\r", 5000);
  fake.keys.type("later", 6000);
  EXPECT_EQ(fake.run([] { halt(42); }), 3);
  EXPECT_EQ(fake.clock.now_ms(), 5000u);
  EXPECT_EQ(fake.keys.left(), 5u);
  EXPECT_EQ(line(11), Str("Hit the [ENTER] key to quit to system."));
}

TEST_F(RuntimeReportTest, EndedInputCountsAsEnter) {
  EXPECT_EQ(fake.run([] { halt(100); }), 3);
  EXPECT_EQ(fake.keys.reads_after_end, 0);
  EXPECT_EQ(line(3), Str("Typ of error: Disk read error!"));
}

TEST_F(RuntimeReportTest, CodesWithoutTextHaveNoEmptyLine) {
  for (int code : {155, 204, 205, 206, 207, 256, 1000}) {
    FakePc machine;
    window_system_startup();
    install_exit_handler();
    EXPECT_EQ(machine.run([&] { halt(code); }), 3);
    EXPECT_EQ(row_text(machine, 3), Str("Typ of error:")) << code;  // and a blank after it
    EXPECT_EQ(machine.row(3).substr(0, 14), "Typ of error: ");
    EXPECT_EQ(row_text(machine, 4), Str("System abandoned, PC: $1000:0000")) << code;
  }
}

TEST_F(RuntimeReportTest, FaultAddressAndCallerWord) {
  fake.machine.exit.caller_word = 0x2A4C;
  EXPECT_EQ(fake.run([] { run_error(200, 0x1A2B7); }), 3);
  EXPECT_EQ(line(2), Str("Morlan M4-Compiler v[1.1]: RunTime Error 200 at 1A2B:0007"));
  EXPECT_EQ(line(5), Str("System abandoned, PC: $1000:2A4C"));
}

TEST_F(RuntimeReportTest, APendingIoErrorDoesNotSwallowTheReport) {
  fake.dos.set_io(2);
  EXPECT_EQ(fake.run([] { halt(101); }), 3);
  EXPECT_EQ(line(3), Str("Typ of error: Disk write error!"));
}

TEST(FaultTexts, RangesAndSingleCodes) {
  struct Case {
    int code;
    Str text;
  } cases[] = {
      {4, "Too many open files (no handles left)."},
      {14, "Error !"},
      {18, "No more files."},
      {19, "Unknown DOS error!"},
      {99, "Unknown DOS error!"},
      {106, "Invalid numeric format!"},
      {107, "Unknown File error!"},
      {149, "Unknown File error!"},
      {150, "Disk is write protected!!!"},
      {154, "Crosscheck error in data!"},
      {155, Str()},
      {158, "Can`t find sector"},
      {162, "Undefinded Hardware failure!"},
      {163, "Unknown Critical Error!"},
      {199, "Unknown Critical Error!"},
      {203, "Heap overflow error! Not enough memory!"},
      {204, Str()},
      {207, Str()},
      {209, "Overlay file read error - File is damaged!"},
      {210, "Unknown Fatal error!"},
      {254, "Unknown Fatal error!"},
      {256, Str()},
  };
  for (const auto& c : cases) EXPECT_EQ(fault_text(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace kal::test
