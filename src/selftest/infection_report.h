#pragma once
// The end of a failed self-test: which check failed, what may have caused
// it, by how many bytes the program grew, and which known viruses add about
// that many bytes. Ends the program with exit code 1.
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

// Failure kinds of the self-test, as the report names them.
enum : std::uint8_t {
  kProgramNotFound = 0,
  kChecksumFileMissing = 1,
  kSumDiffers = 2,
  kLengthDiffers = 3,
  kStampDiffers = 4,
  kChecksumFileUnopened = 5,
  kOverlayMissing = 6,
  kOverlayLengthDiffers = 7,
};

[[noreturn]] void infection_report(const Str& base_name, std::uint8_t failure_kind,
                                   std::int32_t size_increase);

}  // namespace kal
