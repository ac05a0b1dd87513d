#pragma once
// The program on the Linux host: builds the machine (terminal mode when stdin
// and stdout are terminals, plain mode otherwise), runs the program, and
// gives the terminal back in every case. Returns the exit code.

#include <functional>

namespace kal {

int run_on_host(int argc, char** argv, const std::function<void()>& program);

}  // namespace kal
