#include <gtest/gtest.h>

#include "platform/program_end.h"
#include "support/fake_pc.h"

namespace kal::test {
namespace {

int exit_procs_run = 0;
void count_and_end_again() {
  ++exit_procs_run;
  halt(3);  // a procedure that ends the program once more
}

TEST(ProgramEnd, ExitProcedureRunsOnceAndMayEndAgain) {
  FakePc fake;
  exit_procs_run = 0;
  fake.machine.exit.exit_proc = count_and_end_again;
  EXPECT_EQ(fake.run([] { halt(7); }), 3);
  EXPECT_EQ(exit_procs_run, 1);
  EXPECT_EQ(fake.machine.exit.exit_proc, nullptr);
}

TEST(ProgramEnd, FaultWithoutReportLeavesItsTrace) {
  struct Case {
    bool fault;
    int code;
    std::string line;
  };
  const Case cases[] = {
      {true, 2, "Program error 002 at 1234:0005."},
      {true, 203, "Program error 203 at 1234:0005."},
      {false, 2, ""},  // halt: no fault address, nothing written
  };
  for (const Case& c : cases) {
    FakePc fake;
    int code = fake.run([&] {
      if (c.fault)
        run_error(c.code, 0x12345);
      else
        halt(c.code);
    });
    EXPECT_EQ(code, c.code);
    std::string row = fake.row(1);
    EXPECT_EQ(row.substr(0, c.line.size()), c.line) << c.code;
    if (c.line.empty()) {
      EXPECT_EQ(row, std::string(80, ' '));
    }
  }
}

}  // namespace
}  // namespace kal::test
