#include "platform/program_end.h"

#include "platform/pc.h"

namespace kal {

void halt(int code) {
  ExitState& e = pc().exit;
  e.exit_code = code;
  // Each procedure is taken off the chain before it runs, so one that ends
  // the program again does not come back into itself.
  while (e.exit_proc) {
    ExitProc p = e.exit_proc;
    e.exit_proc = nullptr;
    p();
  }
  pc().con.flush();
  throw ProgramEnd{e.exit_code};
}

void run_error(int code, std::uint32_t addr) {
  pc().exit.error_addr = addr;
  halt(code);
}

}  // namespace kal
