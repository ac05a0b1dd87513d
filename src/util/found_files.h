#pragma once
// The program's own files as this run found them: the checksum file, the
// stub, the manual, the companion programs, and the program file itself.
// Each is looked up once a run and the answer stands for the rest of it,
// so the step that uses a file and the check that a target is none of
// them ask the host nothing new.
#include <vector>

#include "platform/dos_string.h"

namespace kal {

// As file_lookup(): the current directory, the program's own folder, then
// PATH; the first question for a name asks the host, the others get its
// answer (a file not found stays not found).
bool find_own_file(const Str& name, Str& result);
// The answer to a lookup made another way: the self-test finds the program
// file and its checksum file as it must. found: the full name, or empty
// for none.
void keep_own_file(const Str& name, const Str& found);
// Every file found so far, as full names.
std::vector<Str> own_files_found();

}  // namespace kal
