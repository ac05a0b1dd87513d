#pragma once
// Program end as DOS knows it: an exit code, an error address, and a chain
// of exit procedures that runs before the process ends. halt() runs the
// chain and unwinds to main() with ProgramEnd; nothing else uses exceptions.
#include <cstdint>

namespace kal {

struct ProgramEnd {
  int code;
};

using ExitProc = void (*)();

struct ExitState {
  int exit_code = 0;
  std::uint32_t error_addr = 0;  // linear model address, 0 for halt()
  ExitProc exit_proc = nullptr;  // head of the exit-procedure chain
  std::uint16_t caller_word = 0; // where the ending call came from
};

// Ends the program with the code, after the exit procedures.
[[noreturn]] void halt(int code);
// A run-time fault (203 heap overflow, ...) at an error address.
[[noreturn]] void run_error(int code, std::uint32_t addr);

// Ctrl-Break, from the terminal's SIGINT: ends at once with 255.
inline constexpr int kBreakExitCode = 255;

}  // namespace kal
