// A source text read as the pager file writer reads it, on any bytes: the
// text goes to a file, is read through the DOS text file line by line
// (eof, read_line_view), and each line becomes its record. Every line must
// be the one the plain line rule and the plain UTF-8 rule give, and every
// record the one the step-by-step record rule gives, none of its 80
// characters a control code 1 to 31.
//
// Input: one byte (the margin in its low seven bits; with the high bit the
// text begins shortly before the end of the file's first read buffer, so
// lines cross it), then the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/pager_record.h"
#include "fuzz_check.h"
#include "platform/dos/dos.h"
#include "platform/dos/file_impl.h"
#include "support/reference_record.h"
#include "support/temp_dir.h"
#include "utf8_reference.h"

namespace kal::fuzz {
namespace {

// Plain lines of 63 characters that fill the file up to where the text
// begins, 40 bytes before the end of the first read buffer.
const std::string& filler() {
  static const std::string s = [] {
    std::string f(DosFile::Impl::kTextBuffer - 40, 'f');
    for (std::size_t i = 63; i < f.size(); i += 64) f[i] = '\n';
    f.back() = '\n';
    return f;
  }();
  return s;
}

// The lines the program should read from the text, as CP437. The filler
// before it is ASCII: it changes nothing but where a byte order mark counts.
std::vector<std::string> expected_lines(std::string_view text, bool at_start) {
  bool utf8 = at_start && text.starts_with(kUtf8Bom);
  if (utf8) text.remove_prefix(kUtf8Bom.size());
  utf8 = utf8 || reference_is_utf8(text);
  std::vector<std::string> lines;
  for (std::string_view raw : text_lines(text)) {
    if (!utf8) {
      lines.emplace_back(raw.substr(0, Str::kMax));
      continue;
    }
    std::string line;
    if (!reference_cp437(raw, line)) {
      // A combining accent: the decoder's own rule (tested beside it).
      Utf8ToCp437 decoder;
      Str s;
      decoder.decode(raw, s);
      decoder.end_line(s);
      line = s.str();
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  if (size == 0) return 0;
  const int margin = (data[0] & 0x7F) % (kRecordLength + 1);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool filled = data[0] & 0x80;
  // A folder of its own, left when the run ends; the file's host path is
  // also its DOS name, as "/" stands for a backslash.
  static const test::TempDir dir(false);
  dir.write("IN.TXT", filled ? filler() + std::string(text) : std::string(text));
  static const std::vector<std::string_view> filler_lines = text_lines(filler());
  const std::size_t skipped = filled ? filler_lines.size() : 0;
  const std::vector<std::string> lines = expected_lines(text, !filled);

  static Dos dos({"fuzz"});
  DosFile source;
  dos.assign(source, Str((dir / "IN.TXT").string()));
  dos.reset_text(source);
  expect(dos.io_result() == 0, "the text opens");
  std::size_t count = 0;
  while (!dos.eof(source)) {
    const std::string_view line = dos.read_line_view(source);
    expect(dos.pending_io() == 0, "the line is read");
    ++count;
    if (count <= skipped) {
      expect(line == filler_lines[count - 1], "the filler's line is the one it holds");
      continue;
    }
    expect(count - skipped <= lines.size(), "no more lines than the text holds");
    expect(line == lines[count - skipped - 1], "the line is the one the text holds");
    std::uint8_t record[kRecordLength];  // AddressSanitizer guards its end
    make_record(line, margin, record);
    for (int i = 0; i < kRecordLength; ++i) expect(record[i] == 0 || record[i] >= 32, "no control code in a record");
    expect(std::string_view(reinterpret_cast<const char*>(record), kRecordLength) ==
               test::reference_record(std::string(line), margin),
           "the record is the rule's");
  }
  expect(dos.io_result() == 0, "the text is read to its end");
  expect(count == skipped + lines.size(), "every line of the text is read");
  dos.close(source);
  expect(dos.io_result() == 0, "the text closes");
  return 0;
}
