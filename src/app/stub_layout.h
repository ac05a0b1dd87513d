#pragma once
// The pager stub's layout: the fixed places at its front that the writer
// patches and that a reader of pager files needs to find the records.
// stub/pager.asm lays them out; offsets count from the stub's first byte,
// which is the file's first byte in the plain form and follows the MZ
// header in the long form (long_form.h).
//
//   offset  size  content
//   0       2     EB xx: a short jump over the table and the texts
//   2       2     the stub's own length: the records begin right after it
//   4       2     patched: bytes of the file before the stub (0 in the plain
//                 form, the MZ header's 32 in the long form)
//   6       2     patched: records DOS loads with the stub in the long form
//                 (0 in the plain form, where the ESC ends them in memory)
//   8       1     patched: text attribute
//   9       1     patched: status attribute
//   10      2     bytes the stub keeps for its stack at the top of its 64 KB
//   12      2     paragraphs the stub wants above its 64 KB segment
//   32      64    patched: the creator note, without a length byte; it ends
//                 at its first zero (byte 96 is always zero)
//
// Words are little-endian. In a pager file, record i (from 0) lies at
// header + length + 80 * i, and the first byte 27 (ESC) at a record's
// start ends the text; no record byte lies in 1..31.
//
// The stubs shipped before the table have zeros at bytes 2 to 7 and the
// same three patch places at 8, 9 and 32; their records begin at their own
// length, and no pager file made with them has a header. Every stub
// shipped, with the table or without, is known to the reader of pager
// files by its length and signatures (pager_stubs.h); the stubs themselves
// are in tests/fixtures/stubs, which scripts/shipped-stubs builds from the
// history.
#include <cstdint>

namespace kal::stub_layout {

inline constexpr int kLength = 2;
inline constexpr int kHeaderLength = 4;
inline constexpr int kImageRecords = 6;
inline constexpr int kTextAttr = 8;
inline constexpr int kStatusAttr = 9;
inline constexpr int kStackRoom = 10;
inline constexpr int kParagraphsAbove = 12;
inline constexpr int kNote = 32;
inline constexpr int kNoteRoom = 64;
// A stub shorter than this has no table.
inline constexpr int kTableEnd = 14;

}  // namespace kal::stub_layout
