#pragma once
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

// Tests the program file against its checksum file; handles "/LIST".
void self_test(const Str& base_name);
std::uint32_t file_byte_sum(const Str& path);
std::uint32_t block_sum(const std::uint8_t* bytes, int count);

}  // namespace kal
