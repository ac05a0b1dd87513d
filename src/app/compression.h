#pragma once
// After the pager file is written: have it converted to an EXE program and
// packed by the two companion programs, comtoexe.exe and lzexe.exe.
#include "platform/dos_string.h"

namespace kal {

// Asks "Soll Datei noch komprimiert werden" and runs the step on "J".
// target: the target name as the main flow left it (upper case).
void offer_compression(const Str& target);

}  // namespace kal
