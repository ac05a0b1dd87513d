#pragma once
// "--show FILE" pages through a pager file in the terminal with the
// pager's own keys; "-x FILE" or "--extract FILE" writes its text to
// stdout as UTF-8, a line per record without its trailing blanks. Neither
// starts the dialogue or the self-test. A file that is no pager file of
// this program, or one cut short or damaged, is one line on stderr,
// "kalvisto: NAME: reason", and exit code 1, with nothing on stdout.
#include <string>
#include <vector>

namespace kal {

enum class PagerAction { show, extract };

// Reads the pager file and shows it or writes its text; returns the exit
// code. args: the machine's command line for the terminal of --show.
int run_pager_command(PagerAction action, const std::string& name, std::vector<std::string> args);

}  // namespace kal
