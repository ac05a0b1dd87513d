#pragma once
// The options of the command line that are no file names: for now
// -e NAME, -eNAME, --encoding=NAME and --encoding NAME, the source's
// encoding. They are taken out before the program sees its parameters, so
// an option and its value are never a source or a target name.
#include <string>
#include <vector>

#include "app/main_flow.h"

namespace kal {

struct CommandLine {
  std::vector<char*> args;  // argv without the options, argv[0] first
  RunOptions options;
  std::string error;        // "kalvisto: NAME: reason" and a line end; empty when all is well
};

CommandLine read_command_line(int argc, char** argv);

}  // namespace kal
