#pragma once
// The pager file: the pager stub from kalvisto.ovl (stored inverted),
// patched with the two colours and the creator note, then one 80-character
// record per source line and an ESC.
#include <cstdint>
#include <functional>

#include "app/pager_record.h"
#include "platform/dos_string.h"
#include "platform/pc_codes.h"

namespace kal {

struct PagerJob {
  Str source;         // full path, upper case
  Str target;         // upper case
  Str margin_prefix;  // margin blanks, 0 to 20
  std::uint8_t text_attr = attr::kWhite;
  std::uint8_t status_attr = attr::kBlackOnGrey;
  // Asked before an existing target is replaced; false keeps it. Without
  // it, the target is replaced.
  std::function<bool(const Str& target)> may_replace;
};

// How the writer ended; the caller decides what follows. A failed read or
// write has been shown in the operator error box: the pager file is then
// incomplete. The files are closed in every case.
enum class PagerResult {
  done,
  stub_failed,    // kalvisto.ovl not found, or not read whole
  target_failed,  // the target could not be made or written
  source_failed,  // the source could not be opened or read
  kept,           // the user chose to keep the existing target
};

inline constexpr int kStubMax = 4095;
inline constexpr int kCreatorNoteAt = 32;

// "Datei wurde mit einer ..." as the stub's bytes 32 on carry it.
Str creator_note();

// What went into the pager file, for a report of it.
struct PagerFacts {
  std::uint64_t records = 0;  // the pager's lines, one 80-character record each
};

// Writes the whole pager file; facts, when given, learns what it holds.
PagerResult write_pager_file(const PagerJob& job, PagerFacts* facts = nullptr);

}  // namespace kal
