#pragma once
// A command for scripts: each source converted by the same writer and
// compression step as the dialogue's, with the screen replaced by one
// report line per file on stdout and one line per error on stderr. The
// settings file is neither read nor written; what no option gives takes
// the program's defaults.
#include <functional>
#include <string_view>

#include "app/command_line.h"

namespace kal {

// Where the lines go; each comes whole, with its line end.
struct CommandStreams {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
};

// Runs the command on the installed machine and ends through halt(): 0,
// or the exit code of the first file that failed.
void run_command(const CommandLine& command, const CommandStreams& output);

}  // namespace kal
