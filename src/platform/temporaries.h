#pragma once
// Files the program makes for a moment: a new file before it takes its
// name, the names kept free for the companion programs. Each is removed at
// every end of the process, an end by signal included, unless the program
// has renamed or removed it first. A fixed table, so that a signal handler
// can walk it without allocating.
#include <string>

namespace kal::host {

// Noted before the file is made. The table holds 16; more at once are not
// noted. The first has the handlers installed that remove them at an end
// by signal, unless those signals are held (signals.h).
void keep_temporary(const std::string& path);
// The file has been renamed or removed: nothing is done to it at the end.
void forget_temporary(const std::string& path);
// Removes every file still in the table; async-signal-safe.
void remove_temporaries();

}  // namespace kal::host
