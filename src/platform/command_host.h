#pragma once
// A command for scripts on the Linux host: no terminal, no screen, no keys.
// The machine's console is drawn nowhere and its keyboard has ended; waits
// take no time, tones are silent. The program speaks to the user through
// lines on stdout (write_command_output, host.h) and stderr alone. Ctrl-C
// and the stop signals end it at the next console change, as elsewhere.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kal {

// args: the machine's command line (args[0] the program). Returns the
// exit code; a run-time fault is reported on stderr and ends with 3.
int run_command_on_host(std::vector<std::string> args, const std::function<void()>& program);

// Writes all of the text to stderr; false when it could not.
bool write_standard_error(std::string_view text);

}  // namespace kal
