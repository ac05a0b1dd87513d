#pragma once
// A pager file's text shown on the machine's screen as its stub shows it
// under DOS: the stub's keys, status line, search, go to line and help
// page, in the two colours the file carries, on all the rows the host's
// screen has (as the stub uses 43 or 50 rows where the PC has them).
// A resized terminal is laid out anew; the mouse wheel moves by lines.
#include "app/pager_file_reader.h"

namespace kal {

// Runs until Esc or Q, which leave the screen blank with the cursor at its
// top, as the stub leaves it for the DOS prompt.
void show_pager_file(const PagerFile& file);

}  // namespace kal
