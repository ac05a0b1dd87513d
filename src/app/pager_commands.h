#pragma once
// "--show FILE" pages through a pager file in the terminal with the
// pager's own keys; "-x FILE" or "--extract FILE" writes its text to
// stdout as UTF-8, a line per record without its trailing blanks. Neither
// starts the dialogue or the self-test. A file that is no pager file of
// this program, or one cut short or damaged, is one line on stderr,
// "kalvisto: NAME: reason", and exit code 1, with nothing on stdout.
#include <optional>

namespace kal {

// The run's exit code when the command line asks for one of the two,
// else nothing (the program runs as before).
std::optional<int> run_pager_command(int argc, char** argv);

}  // namespace kal
