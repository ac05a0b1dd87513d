#include "platform/program_end.h"

#include <cstdio>

#include "platform/pc.h"

namespace kal {

namespace {

[[noreturn]] void end_program(int code) {
  ExitState& e = pc().exit;
  e.exit_code = code;
  // Each procedure is taken off the chain before it runs, so one that ends
  // the program again does not come back into itself.
  while (e.exit_proc) {
    ExitProc p = e.exit_proc;
    e.exit_proc = nullptr;
    p();
  }
  // A fault that no exit procedure reported still leaves its trace, as DOS
  // programs do: "Program error 002 at 1234:0005." (segment:offset of the
  // linear model address).
  if (e.error_addr != 0) {
    char line[48];
    std::snprintf(line, sizeof line, "Program error %03d at %04X:%04X.", e.exit_code & 0xFFFF,
                  (e.error_addr >> 4) & 0xFFFF, e.error_addr & 15);
    pc().con.writeln(Str(std::string_view(line)));
  }
  pc().con.flush();
  throw ProgramEnd{e.exit_code};
}

}  // namespace

void halt(int code) {
  pc().exit.error_addr = 0;  // an end the program asked for has no fault address
  end_program(code);
}

void run_error(int code, std::uint32_t addr) {
  pc().exit.error_addr = addr;
  end_program(code);
}

}  // namespace kal
