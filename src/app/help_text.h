#pragma once
// What "--help" (or "/?") and "--version" write: plain text for a shell
// user or a packaging tool, before anything else runs.
#include <string>

namespace kal {

// The usage in the program's own German, with its options and exit codes.
std::string help_text();
std::string version_text();

}  // namespace kal
