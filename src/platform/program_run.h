#pragma once
// Runs the program as DOS runs one, from its start to its end, however it
// ends: by halt() or a run-time fault (its code), by falling off its end
// (as halt(0)), by a Ctrl-Break (255), or by an exception that escaped it.
// A break ends it only while it runs.
#include <functional>
#include <string>

namespace kal {

struct ProgramRun {
  int code = 0;
  std::string failure;  // what escaped the program; empty when it ended as a program ends
};

// An escaped exception gives host::kCrashExitCode and its text in failure.
ProgramRun run_program(const std::function<void()>& program);

}  // namespace kal
