#pragma once
// "--help", "/?" and "--version", each only as the one and only parameter:
// answered as plain text before the screen starts, so that a shell user or
// a packaging tool can ask without a dialogue. Any other command line goes
// to the program, so a file named like a switch converts as ./--help.
#include <optional>
#include <string>

namespace kal {

// The text to write to stdout, or nothing when the program is to run.
std::optional<std::string> help_switch_answer(int argc, const char* const* argv);

}  // namespace kal
