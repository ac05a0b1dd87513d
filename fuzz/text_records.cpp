// A source text read as the pager file writer reads it, on any bytes: fed
// to the text reader whole and in pieces of any size, each line laid out
// into its records. However the reads cut the bytes, the lines and the
// records must be the same; every record is 80 characters, none of them a
// control code 1 to 31, and holds the margin; the characters other than
// blanks of each line's columns are those of its records, in order, so
// nothing is lost; and a line that fits, with neither a TAB before a blank
// nor a BS, gives the record of the step-by-step rule.
//
// Input: one byte, the margin in its low seven bits; one byte, the
// encoding in its low three bits (guessed, or one given) and the pieces'
// seed in the rest; then the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "support/reference_record.h"
#include "text/columns.h"
#include "text/record_layout.h"
#include "text/source_text.h"

namespace kal::fuzz {
namespace {

constexpr const char* kGiven[] = {nullptr, "cp437", "utf-8", "utf-16", "windows-1252", "utf-16be", "IBM037", "ISO-2022-JP"};

struct Line {
  std::string text;
  bool controls;
};

struct Lines final : LineSink {
  std::vector<Line> all;
  void line(std::string_view t, bool controls) override {
    if (!controls) {
      for (char c : t) expect(static_cast<std::uint8_t>(c) >= 32, "a line without controls holds none");
    }
    all.push_back({std::string(t), controls});
  }
};

std::vector<Line> read(std::string_view text, const TextEncoding& e, std::uint32_t seed, bool in_pieces) {
  SourceText source(e);
  Lines sink;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = text.size() - at;
    if (in_pieces) {
      seed = seed * 1103515245u + 12345u;
      n = std::min<std::size_t>(n, (seed >> 16) % 17);
    }
    if (!source.feed(text.substr(at, n), sink)) break;
    at += n;
  }
  source.finish(sink);
  return sink.all;
}

std::string non_blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  if (size < 2) return 0;
  const int margin = (data[0] & 0x7F) % kRecordLength;
  const char* name = kGiven[data[1] & 7];
  const std::uint32_t seed = data[1] >> 3;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  TextEncoding e;
  if (name) e = *encoding_named(name);

  const std::vector<Line> lines = read(text, e, seed, false);
  const std::vector<Line> pieces = read(text, e, seed, true);
  expect(lines.size() == pieces.size(), "as many lines however the reads cut the text");
  RecordLayout layout(margin);
  std::string cells;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    expect(l.text == pieces[i].text, "the same line however the reads cut the text");
    RecordBytes records;
    const std::size_t n = layout.add(l.text, l.controls, records);
    const std::vector<std::uint8_t>& out = records.bytes;
    expect(n >= 1 && out.size() == n * kRecordLength, "whole records, one at least");
    std::string shown;
    for (std::size_t r = 0; r < n; ++r) {
      std::string_view rec(reinterpret_cast<const char*>(out.data()) + r * kRecordLength, kRecordLength);
      for (char c : rec) expect(c == 0 || static_cast<std::uint8_t>(c) >= 32, "no control code in a record");
      if (n > 1) expect(rec.substr(0, static_cast<std::size_t>(margin)) == std::string(static_cast<std::size_t>(margin), ' '),
                        "a wrapped line's records start with the margin");
      shown += non_blanks(rec);
    }
    const std::string_view columns = line_columns(l.text, true, cells);
    expect(shown == non_blanks(columns), "every character of the line is in its records, in order");
    const std::size_t length = columns.find_last_not_of(' ') + 1;
    if (l.text.size() <= 200 && length <= static_cast<std::size_t>(kRecordLength - margin) &&
        l.text.find("\t ") == std::string::npos && l.text.find('\b') == std::string::npos)
      expect(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()) ==
                 test::reference_record(l.text, margin),
             "a line that fits gives the rule's record");
  }
  return 0;
}
