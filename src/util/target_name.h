#pragma once
// The pager file's name as DOS makes it: the folders as given, the file
// name in 8.3 form. One rule for the dialogue and the command line.
#include <optional>

#include "platform/dos_string.h"

namespace kal {

// The typed target made a DOS name, upper case: the base runs to the file
// name's first dot, cut to 8 characters, the extension to the next dot, cut
// to 3; ".COM" when the file name has no dot. Nothing when DOS could not
// write that name: an empty base, a blank or one of "*+,;<=>?[]| in the
// file name, or a device name (NUL, CON, PRN, AUX, COM1-4, LPT1-3).
std::optional<Str> dos_target_name(const Str& typed);

// The target as the program writes it: dos_target_name(), and nothing as
// well when the name as typed or as made is a device on the host (a
// character device, a FIFO or a socket), which no pager file may go to.
std::optional<Str> target_name(const Str& typed);

}  // namespace kal
