#pragma once
// The pager file: the pager stub from kalvisto.ovl (stored inverted),
// patched with the two colours and the creator note, then one 80-character
// record per source line and an ESC.
#include <cstdint>
#include <functional>

#include "app/pager_record.h"
#include "app/pager_stub.h"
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
  // The stub that kalvisto.ovl must be.
  StubMark stub = built_stub_mark();
};

// How the writer ended; the caller decides what follows. A failed read or
// write has been shown in the operator error box. Only a whole pager file
// takes the target's name: after any failure an older target is as it
// was, and nothing of the new one is left. The files are closed in every
// case.
enum class PagerResult {
  done,
  stub_failed,    // kalvisto.ovl not found, not read whole, or not our stub
  target_failed,  // the target could not be made or written (or the stub opened)
  source_failed,  // the source could not be opened or read
  kept,           // the user chose to keep the existing target
};

// What went into the pager file, for a report of it.
struct PagerFacts {
  std::uint64_t records = 0;  // the pager's lines, one 80-character record each
};

// Writes the whole pager file: the source is opened and the stub checked
// before anything is written. facts, when given, learns what it holds.
PagerResult write_pager_file(const PagerJob& job, PagerFacts* facts = nullptr);

}  // namespace kal
