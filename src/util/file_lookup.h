#pragma once
// Where is a file the program needs (the current directory, the program's
// own folder, then along PATH), and does a name denote an existing entry.
#include "platform/dos/dos.h"
#include "platform/dos_string.h"

namespace kal {

// Found: result is the full path in upper case. Not found: result = name.
bool file_lookup(const Str& name, Str& result);
// Any kind of entry, but never a name with "?" or "*".
bool file_exists(const Str& name);
// The same, with the entry found for a caller that needs its size or date.
bool file_exists(const Str& name, SearchRec& entry);

}  // namespace kal
