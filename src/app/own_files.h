#pragma once
// The program's own files, which a pager file must never replace: the
// program itself, kalvisto.ovl, kalvisto.doc, KALVISTO.XXX, the two
// companion programs and the settings file.
#include "platform/dos_string.h"

namespace kal {

// True when name is one of them: the same file by the host's word (links
// followed, however spelled), or, for the settings file that a first run
// will make, the same full name.
bool is_own_file(const Str& name);

}  // namespace kal
