#pragma once
// The program's one line of control, from start-up to the exit code.

namespace kal {

// Runs the whole program on the installed machine; ends through halt().
void run_program();

}  // namespace kal
