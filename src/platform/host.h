#pragma once
// The program on the Linux host: builds the machine (terminal mode when stdin
// and stdout are terminals, plain mode otherwise), runs the program, and
// gives the terminal back in every case. Returns the exit code.

#include <functional>
#include <string>
#include <vector>

namespace kal {

// args: the command line as the program is to see it (args[0] the
// program), the options already taken out.
int run_on_host(std::vector<std::string> args, const std::function<void()>& program);

}  // namespace kal
