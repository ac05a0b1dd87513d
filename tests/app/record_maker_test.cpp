// Records made on helper threads come back in the lines' order, the same as
// made one by one, however the text is cut into blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pager_record.h"
#include "app/record_maker.h"
#include "platform/text_lines.h"

namespace kal::test {
namespace {

std::string one_by_one(std::string_view text, int margin) {
  std::string out;
  std::uint8_t r[kRecordLength];
  while (!text.empty()) {
    make_record(next_text_line(text), margin, r);
    out.append(reinterpret_cast<char*>(r), kRecordLength);
  }
  return out;
}

TEST(RecordMaker, SameRecordsInOrderWithAnyNumberOfHelpers) {
  // Lines with TABs, long ones, empty ones, blocks of thousands of empty
  // lines; cut into large blocks with a small one (a line on its own)
  // between them, as the source file gives.
  std::vector<std::string> blocks;
  std::string all;
  std::uint32_t seed = 5;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int b = 0; b < 40; ++b) {
    std::string block;
    std::size_t size = b % 2 ? 20 + next() % 200 : 5000 + next() % 60000;
    if (b % 10 == 4) block = std::string(9000, '\r');  // more lines than are made at once
    while (block.size() < size) {
      std::string line(next() % 120, 'x');
      for (char& c : line)
        if (next() % 9 == 0) c = '\t';
      block += std::to_string(b) + line + "\r\n";
    }
    blocks.push_back(block);
    all += block;
  }
  for (int helpers : {0, 1, 3}) {
    SCOPED_TRACE(helpers);
    RecordMaker maker(7, helpers);
    std::string out;
    int lines = 0;
    auto write_oldest = [&] {
      RecordMaker::Records r = maker.oldest();
      out.append(reinterpret_cast<const char*>(r.bytes->data()), r.size);
      lines += r.lines;
      maker.pop();
    };
    for (const std::string& text : blocks) {
      std::vector<char> block(text.begin(), text.end());
      std::string_view view(block.data(), block.size());
      while (!maker.add(block, view)) write_oldest();
    }
    maker.flush();
    while (maker.oldest().lines > 0) write_oldest();
    EXPECT_EQ(static_cast<std::size_t>(lines) * kRecordLength, out.size());
    EXPECT_TRUE(out == one_by_one(all, 7)) << "records differ";
  }
}

}  // namespace
}  // namespace kal::test
