#pragma once
#include <cstdint>
#include <optional>

#include "platform/dos_string.h"

namespace kal {

// The first check that failed, as the infection report names it.
struct SelfTestFinding {
  std::uint8_t failure_kind;   // kProgramNotFound ... (infection_report.h)
  std::int32_t size_increase;
};

// Tests the program file against its checksum file; handles "/LIST".
// A failure ends the program in the infection report.
void self_test(const Str& base_name);
// The same checks alone, for a run without a screen: nothing when they
// all pass.
std::optional<SelfTestFinding> check_program_file(const Str& base_name);
// The sum of every byte of a file; 0 for one that is not there, not a
// regular file or does not open (which sounds the error tone).
std::uint32_t file_byte_sum(const Str& path);

}  // namespace kal
