#pragma once
// The pager file: the pager stub from kalvisto.ovl (stored inverted),
// patched with the two colours and the creator note, then the source's
// lines as 80-character records (one or more each, text/record_layout.h)
// and an ESC.
#include <cstdint>
#include <functional>
#include <string>

#include "app/pager_stub.h"
#include "platform/dos_string.h"
#include "platform/pc_codes.h"
#include "text/text_encoding.h"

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
  TextEncoding encoding;  // the user's -e, else the text's bytes decide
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

// What the final report tells of the text, beyond its size.
struct PagerText {
  std::uint64_t records = 0;         // the pager's lines, one 80-character record each
  std::uint64_t reshaped_lines = 0;  // wrapped, or moved into their margin
  std::string read_as;               // the encoding's name; empty for CP437
};

// Writes the whole pager file: the source is opened and the stub checked
// before anything is written. text, when given, learns what the report
// tells of the text.
PagerResult write_pager_file(const PagerJob& job, PagerText* text = nullptr);

}  // namespace kal
