#pragma once
// Reading texts as the pager file writer does, for the text tests: the
// lines a text gives, fed whole or in pieces, and the records a line makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/record_layout.h"
#include "text/source_text.h"

namespace kal::test {

using Lines = std::vector<std::string>;

// Keeps every line; a line said to hold no control code must hold none.
struct LineList final : LineSink {
  Lines lines;
  void line(std::string_view text, bool controls) override {
    if (!controls) {
      EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 32; }))
          << "a line without controls holds one: " << text;
    }
    lines.emplace_back(text);
  }
};

// The lines of a text, fed in pieces of piece bytes (0: whole).
inline Lines read_lines(std::string_view bytes, const TextEncoding& asked = {}, std::size_t piece = 0,
                        TextEncoding* used = nullptr) {
  SourceText text(asked);
  LineList sink;
  if (piece == 0) piece = std::max<std::size_t>(bytes.size(), 1);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    if (!text.feed(bytes.substr(at, piece), sink)) break;
  text.finish(sink);
  if (used) *used = text.encoding();
  return sink.lines;
}

// The records of one line, each as a string of 80 characters.
inline Lines records_of(std::string_view line, int margin, std::uint64_t* reshaped = nullptr) {
  RecordLayout layout(margin);
  RecordBytes out;
  const bool controls = std::any_of(line.begin(), line.end(), [](char c) { return static_cast<std::uint8_t>(c) < 32; });
  const std::size_t n = layout.add(line, controls, out);
  EXPECT_EQ(out.bytes.size(), n * kRecordLength);
  Lines records;
  for (std::size_t i = 0; i < n; ++i)
    records.emplace_back(reinterpret_cast<const char*>(out.bytes.data()) + i * kRecordLength, kRecordLength);
  if (reshaped) *reshaped = layout.reshaped_lines();
  return records;
}

// A record of 80 characters: indent blanks, the text, blanks.
inline std::string record(int indent, std::string_view text) {
  std::string r(80, ' ');
  r.replace(static_cast<std::size_t>(indent), text.size(), text);
  return r;
}

inline TextEncoding given(std::string_view name) {
  std::optional<TextEncoding> e = encoding_named(name);
  EXPECT_TRUE(e) << name;
  return e.value_or(TextEncoding{});
}

}  // namespace kal::test
