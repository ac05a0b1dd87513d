#include "platform/program_run.h"

#include <exception>

#include "platform/program_end.h"
#include "platform/terminal/signals.h"

namespace kal {

ProgramRun run_program(const std::function<void()>& program) {
  ProgramRun run;
  host::arm_break(true);
  try {
    program();
    halt(0);  // falling off the end of the program ends it like halt(0)
  } catch (const ProgramEnd& end) {
    run.code = end.code;
  } catch (const std::exception& e) {
    run.failure = e.what();
    run.code = host::kCrashExitCode;
  } catch (...) {
    run.failure = "unknown exception";
    run.code = host::kCrashExitCode;
  }
  host::arm_break(false);
  return run;
}

}  // namespace kal
