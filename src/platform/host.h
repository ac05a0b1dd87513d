#pragma once
// The program on the Linux host: builds the machine (terminal mode when stdin
// and stdout are terminals, plain mode otherwise), runs the program, and
// gives the terminal back in every case. Returns the exit code.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kal {

// args: the command line as the program is to see it (args[0] the
// program), the options already taken out.
int run_on_host(std::vector<std::string> args, const std::function<void()>& program);

// What a command writes to stdout (no screen, no terminal of ours). A
// reader that has gone away (a closed pipe, "| head") takes nothing from
// the run, as for the screen: the rest is dropped. failed: the output
// itself could not be written (a full disk).
enum class CommandOutput { written, reader_gone, failed };
CommandOutput write_command_output(std::string_view bytes);

}  // namespace kal
