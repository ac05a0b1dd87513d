#pragma once
// The whole virus size table, one virus a row with its size increase, on the
// screen (pausing every 20 rows) or on the printer, as the user chooses.
#include "platform/dos_string.h"

namespace kal {

void virus_listing();

// Row of entry i (1-based): the name padded to 40, the size increase in the
// thousands format right-aligned in 7.
Str virus_listing_row(int entry);

}  // namespace kal
