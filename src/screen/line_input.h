#pragma once
// The console's line input: typed characters are echoed at the cursor,
// Backspace erases the last one, Enter ends the line. When the input has
// ended for good (plain mode at the end of stdin) the line ends as if Enter
// had been pressed, so nothing waits forever.
#include "platform/dos_string.h"

namespace kal {

Str read_line();

}  // namespace kal
