#pragma once
// The pager file: the pager stub from kalvisto.ovl (stored inverted),
// patched with the two colours and the creator note, then one 80-character
// record per source line and an ESC.
#include <cstdint>

#include "app/pager_record.h"
#include "platform/dos_string.h"

namespace kal {

struct PagerJob {
  Str source;         // full path, upper case
  Str target;         // upper case
  Str margin_prefix;  // margin blanks, 0 to 20
  std::uint8_t text_attr = 15;
  std::uint8_t status_attr = 112;
};

// How the writer ended. A failed read or write has been shown in the
// operator error box; the pager file is then incomplete.
enum class PagerResult { done, source_failed, target_failed };

inline constexpr int kStubMax = 4095;
inline constexpr int kCreatorNoteAt = 32;

// "Datei wurde mit einer ..." as the stub's bytes 32 on carry it.
Str creator_note();

// Writes the whole pager file; the error exit ends the program when the
// stub, the target or the source cannot be had.
PagerResult write_pager_file(const PagerJob& job);

}  // namespace kal
