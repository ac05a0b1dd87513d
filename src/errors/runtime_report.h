#pragma once
// The exit handler: silent for the program's own codes 0-3 and 255, the
// run-time error report for every other code.
#include "platform/dos_string.h"

namespace kal {

void install_exit_handler();
void exit_handler();
// The text after "Typ of error: " for an exit code; empty for the codes
// that have none.
Str fault_text(int code);

}  // namespace kal
