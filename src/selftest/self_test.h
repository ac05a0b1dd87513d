#pragma once
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

// Tests the program file against its checksum file; handles "/LIST".
void self_test(const Str& base_name);
// The sum of every byte of a file; 0 for one that is not there, not a
// regular file or does not open (which sounds the error tone).
std::uint32_t file_byte_sum(const Str& path);

}  // namespace kal
