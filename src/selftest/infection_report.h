#pragma once
// The end of a failed self-test: which check failed, what may have caused
// it, by how many bytes the program grew, and which known viruses add about
// that many bytes. Ends the program with exit code 1.
#include <cstdint>
#include <vector>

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

// The report's first line without its frame of "#":
// "Länge der Datei KALVISTO.EXE hat sich geändert".
Str failure_text(const Str& base_name, std::uint8_t failure_kind);
// The viruses that add about that many bytes, in the table's order.
std::vector<Str> suspected_viruses(std::int32_t size_increase);

[[noreturn]] void infection_report(const Str& base_name, std::uint8_t failure_kind,
                                   std::int32_t size_increase);

}  // namespace kal
