#pragma once
// After the pager file is written: have it converted to an EXE program and
// packed by the two companion programs, comtoexe.exe and lzexe.exe.
#include "platform/dos_string.h"

namespace kal {

// Asks "Soll Datei noch komprimiert werden" and runs the step on "J".
// target: the target name as the main flow left it (upper case).
// Returns the line the final report adds when the user asked for the
// compression and it did not happen, with the reason; empty otherwise.
Str offer_compression(const Str& target);
// The step itself, unasked: the same line when it did not happen, else empty.
Str compress_pager_file(const Str& target);

}  // namespace kal
