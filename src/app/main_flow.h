#pragma once
// The program's one line of control, from start-up to the exit code.
#include "platform/dos_string.h"

namespace kal {

// Runs the whole program on the installed machine; ends through halt().
void run_program();

// The blue banner with its double frame at the top of the screen.
void banner();
// Escape in a field: "Dedavazar: Vom Benutzer abgebrochen.", exit code 2.
[[noreturn]] void user_abort();
// A file that could not be had: kind names it ("Quell", "Ziel", ...). Exit code 1.
[[noreturn]] void error_exit(const Str& kind);
// Before the target is created: asks whether an existing one may go;
// "N" takes the error exit naming the target.
void overwrite_question(const Str& target);

}  // namespace kal
