#pragma once
// Reading a pager file back: which of this program's stubs it begins with,
// the two colours and the creator note the writer patched into it, and its
// records, found from the stub's own length up to the closing ESC. Every
// form the program writes: the plain COM program, the long form behind
// its MZ header, the EXE program comtoexe makes of the plain form, and
// lzexe's packed one, unpacked by the packer's own code.
// Bytes in, the text or the reason why not out; nothing here touches a
// file.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/record_layout.h"
#include "platform/dos_string.h"
#include "platform/pc_codes.h"

namespace kal {

enum class PagerFault {
  none,
  foreign,  // no pager file of this program
  cut,      // the end of its stub or of its text is missing
  damaged,  // bytes that no pager file of this program holds
};

enum class PagerFileForm {
  plain,      // the COM program
  long_form,  // behind the MZ header that starts a long text
  exe,        // an EXE program made of the plain form (comtoexe's)
  packed,     // lzexe's packed program of that
};

struct PagerFile {
  PagerFileForm form = PagerFileForm::plain;
  std::vector<std::uint8_t> bytes;  // the plain form: the file, or what it unpacks to
  std::size_t first = 0;            // where the first record begins in bytes
  std::size_t count = 0;            // records
  std::uint8_t text_attr = attr::kWhite;
  std::uint8_t status_attr = attr::kBlackOnGrey;
  Str note;  // the creator note, up to its first zero

  const std::uint8_t* record(std::size_t i) const { return bytes.data() + first + i * kRecordLength; }
};

struct PagerReading {
  PagerFault fault = PagerFault::foreign;
  PagerFile file;  // whole only when fault is none
};

PagerReading read_pager_file(std::vector<std::uint8_t> bytes);

// The fault as "kalvisto: NAME: ..." says it, in UTF-8.
std::string_view fault_text(PagerFault fault);

}  // namespace kal
