#pragma once
// The exit handler: silent for the program's own codes 0-3 and 255, the
// run-time error report for every other code.

namespace kal {

void install_exit_handler();
void exit_handler();

}  // namespace kal
