#pragma once
// Where is a file the program needs (the current directory, the program's
// own folder, then along PATH), where is the file a user named, and does a
// name denote an existing entry.
#include "platform/dos/dos.h"
#include "platform/dos_string.h"

namespace kal {

// Found: result is the full path in upper case, or for a file in the
// program's own folder as Dos::name_of_host() names it. Not found:
// result = name.
bool file_lookup(const Str& name, Str& result);
// The file named, relative to the current directory and nowhere else (the
// user's source): found, its full path in upper case.
bool named_file(const Str& name, Str& result);
// Any kind of entry, but never a name with "?" or "*".
bool file_exists(const Str& name);
// The same, with the entry found for a caller that needs its size or date.
bool file_exists(const Str& name, SearchRec& entry);
// The name with drive and current directory in front when it has none,
// upper case, "." and ".." resolved: "C:\HOME\ANN\BRIEF.COM".
Str full_path(const Str& name);

}  // namespace kal
