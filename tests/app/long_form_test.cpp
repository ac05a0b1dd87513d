// The long form of a pager file: its MZ header read back by the rules DOS
// loads it by, the point where the writer's output changes form, and the
// plain form the compression step gets back from it.
#include "app/long_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/stub_layout.h"

namespace kal::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a 16-bit word, low byte first, as MZ headers and stub tables store it. The 32-bit result
// lets sums go past 64 KB without wrapping. Nothing is checked: both bytes must lie inside b.
std::uint32_t word(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// A stub with the table of the real one and the given figures; its other
// bytes are arbitrary.
Bytes stub_with(std::uint16_t length, std::uint16_t stack_room = 512, std::uint16_t above = 1001) {
  // The length must reach past the table, as the words are put in without a check.
  Bytes s(length);
  // Neighbouring bytes differ, so a stub shifted by one byte is noticed when files are compared.
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // The opcode of a short jump, without which the table is not accepted.
  s[0] = 0xEB;
  auto put = [&](int at, std::uint16_t v) {
    s[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
    s[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  // The table's length must agree with the real size. Header length and record count are 0 in a
  // stub as built; the writer fills them in for the long form.
  put(stub_layout::kLength, length);
  put(stub_layout::kHeaderLength, 0);
  put(stub_layout::kImageRecords, 0);
  put(stub_layout::kStackRoom, stack_room);
  put(stub_layout::kParagraphsAbove, above);
  return s;
}

TEST(LongForm, HeaderStartsTheStubAsAComProgramWithTheRecordsBelowItsStack) {
  struct Case {
    const char* name;
    std::uint16_t length, stack_room, above;
    std::uint32_t records, pages, last_page;  // as worked out by hand
  };
  // Worked for the first row: below the stack are 65536 - 256 - 2036 - 512 = 62732 bytes, room for
  // 784 records of 80. With the 32-byte header the image takes 2036 + 62720 + 32 = 64788 bytes,
  // that is 126 full pages of 512 and 276 bytes on page 127. In the second row 787 records fill
  // the room to the last byte, and the 65024 bytes are exactly 127 pages, which the header writes
  // as 0 in the last page.
  const Case cases[] = {
      {"the stub of 2,036 bytes", 2036, 512, 1001, 784, 127, 276},
      {"a last page that is full", 2032, 288, 1001, 787, 127, 0},
      {"a small stub", 100, 512, 16, 808, 127, 260},
      {"a stub of 2,560 bytes", 2560, 512, 1001, 777, 127, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stub = stub_with(c.length, c.stack_room, c.above);
    // The table is read back from the bytes, not built by hand, so reading and header are checked
    // together.
    std::optional<StubTable> t = read_stub_table(stub);
    ASSERT_TRUE(t);
    EXPECT_EQ(image_records(*t), c.records);
    const auto a = long_form_header(*t);
    Bytes h(a.begin(), a.end());
    EXPECT_EQ(h[0], 'M');
    EXPECT_EQ(h[1], 'Z');
    EXPECT_EQ(word(h, 2), c.last_page);
    EXPECT_EQ(word(h, 4), c.pages);
    EXPECT_EQ(word(h, 6), 0u) << "no relocations";
    EXPECT_EQ(word(h, 8), 2u) << "32 bytes of header";
    // The image DOS loads: the pages, less what the last one lacks, less the
    // header; exactly the stub and the records.
    const std::uint32_t loaded = word(h, 4) * 512 - (word(h, 2) ? 512 - word(h, 2) : 0) - word(h, 8) * 16;
    // For the first row: 127 * 512 - 236 - 32 = 64756 = 2036 + 80 * 784.
    EXPECT_EQ(loaded, c.length + 80 * c.records);
    // This line and the next enclose the record count from both sides: the image fits below the
    // stack, and with one more record it would not.
    EXPECT_LE(0x100 + loaded + c.stack_room, 0x10000u);
    EXPECT_GT(0x100 + loaded + 80 + c.stack_room, 0x10000u) << "one more record would reach the stack";
    // Segments count from the load segment, 10h paragraphs above the PSP.
    EXPECT_EQ((word(h, 0x16) + 0x10) & 0xFFFF, 0u) << "CS is the PSP";
    // A COM program starts at 100h, right behind the 256 bytes of the PSP.
    EXPECT_EQ(word(h, 0x14), 0x100u);
    // The header holds FFF0h, which is -10h in 16 bits; added to the load segment it wraps round
    // to the PSP.
    EXPECT_EQ((word(h, 0x0E) + 0x10) & 0xFFFF, 0u) << "SS is the PSP";
    EXPECT_EQ(word(h, 0x10), 0xFFFEu);
    // The PSP, the image and the minimum allocation: the 64 KB segment and
    // the stub's paragraphs above it.
    EXPECT_EQ(0x10 + (loaded + 15) / 16 + word(h, 0x0A), 0x1000u + c.above);
    // The largest value asks DOS for all the memory it can give.
    EXPECT_EQ(word(h, 0x0C), 0xFFFFu);
    for (int i = 0x12; i < 0x14; ++i) EXPECT_EQ(h[i], 0) << "checksum";
    for (int i = 0x1A; i < 0x20; ++i) EXPECT_EQ(h[i], 0) << "byte " << i;
  }
}

// The cases start from a usable stub and spoil one thing, so a refusal can be put down to that
// one. The good stub is checked first, or the refusals would prove nothing.
TEST(LongForm, StubWithoutAUsableTableHasNone) {
  Bytes good = stub_with(300);
  ASSERT_TRUE(read_stub_table(good));
  struct Case {
    const char* name;
    Bytes stub;
  };
  Bytes no_jump = good;
  no_jump[0] = 0xE9;
  // 299 bytes, while the table still says 300.
  Bytes cut(good.begin(), good.end() - 1);
  // FE00h is 65024, and 256 + 300 + 65024 is already more than the 65536 bytes of the segment.
  Bytes no_room = stub_with(300, 0xFE00);
  const Case cases[] = {
      {"an earlier stub: zeros where the length goes", [] {
         Bytes s = stub_with(640);
         s[2] = s[3] = 0;
         return s;
       }()},
      {"no jump at the start", no_jump},
      {"cut short of its length", cut},
      {"shorter than the table", Bytes{0xEB, 0x0B, 0x0D, 0x00}},
      {"no room for a record below its stack", no_room},
      {"empty", Bytes{}},
  };
  for (const Case& c : cases) EXPECT_FALSE(read_stub_table(c.stub)) << c.name;
}

// The writer's output for `lines` records, given in pieces of `piece`
// records.
Bytes written(const Bytes& stub, std::size_t lines, std::size_t piece, bool* long_form = nullptr) {
  Bytes records;
  // The records carry their number and are filled up to 80 characters, so a lost or exchanged one
  // changes the output.
  for (std::size_t i = 0; i < lines; ++i) {
    std::string r = "Zeile " + std::to_string(i);
    r.resize(80, '.');
    records.insert(records.end(), r.begin(), r.end());
  }
  Bytes out;
  PagerForm form(stub, [&](std::span<const std::uint8_t> b) {
    out.insert(out.end(), b.begin(), b.end());
    return true;
  });
  for (std::size_t at = 0; at < records.size(); at += piece * 80) {
    // The last piece may be shorter than the others. With no lines the loop does not run, and
    // end() has to write the whole file.
    std::size_t n = std::min(piece * 80, records.size() - at);
    EXPECT_TRUE(form.add(std::span<const std::uint8_t>(records).subspan(at, n)));
  }
  EXPECT_TRUE(form.end());
  if (long_form) *long_form = form.long_form();
  return out;
}

// The output must not depend on the size of the pieces: the same lines given at once or in pieces
// of 1, 7 or 2048 records have to give the same bytes, although the header at the front depends on
// the final length.
TEST(LongForm, WriterChangesFormAtTheFirstLengthOf65280Bytes) {
  const Bytes stub = stub_with(2105);
  // One byte is the closing ESC, the other keeps the file below the limit. Here 65280 - 2 - 2105 =
  // 63173 bytes hold 789 records, a file of 65226 bytes; the 790th makes it 65306 and changes the
  // form.
  const std::size_t last_plain = (0xFF00 - 2 - stub.size()) / 80;
  for (std::size_t lines : {std::size_t{0}, std::size_t{1}, last_plain, last_plain + 1, std::size_t{5000}}) {
    SCOPED_TRACE(lines);
    bool long_form = false;
    const Bytes whole = written(stub, lines, 1 << 20, &long_form);
    for (std::size_t piece : {1, 7, 2048}) EXPECT_EQ(written(stub, lines, piece), whole) << piece << " at once";
    Bytes plain = stub;
    // Cut from the end, because records and ESC are the same in both forms whatever stands before
    // them.
    Bytes body(whole.end() - static_cast<long>(80 * lines + 1), whole.end());
    plain.insert(plain.end(), body.begin(), body.end());
    EXPECT_EQ(body.back(), 27);
    EXPECT_EQ(long_form, lines > last_plain);
    if (!long_form) {
      EXPECT_EQ(whole, plain) << "the plain form, byte for byte";
      EXPECT_LT(whole.size(), 65280u);
      EXPECT_FALSE(plain_form(whole));
      continue;
    }
    EXPECT_GE(whole.size(), 65280u);
    const StubTable t = *read_stub_table(stub);
    const auto header = long_form_header(t);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), whole.begin()));
    // The stub as it lies in the long file, behind the header, with the two marks set in its
    // table.
    Bytes marked(whole.begin() + 32, whole.begin() + 32 + static_cast<long>(stub.size()));
    EXPECT_EQ(word(marked, stub_layout::kHeaderLength), 32u);
    EXPECT_EQ(word(marked, stub_layout::kImageRecords), image_records(t));
    // The marks replace zeros and add no bytes, so the two forms differ by the header alone in
    // length.
    EXPECT_EQ(whole.size(), 32 + plain.size());
    std::optional<Bytes> back = plain_form(whole);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain) << "the plain form is the long one without its header and marks";
  }
}

TEST(LongForm, StubWithoutATableStaysPlainAtAnyLength) {
  Bytes stub = stub_with(200);
  // Takes away the jump at the start. With 3000 records the file is far above the limit, so length
  // alone does not bring the long form.
  stub[0] = 0;
  bool long_form = true;
  Bytes out = written(stub, 3000, 2048, &long_form);
  EXPECT_FALSE(long_form);
  EXPECT_EQ(out.size(), 200 + 3000 * 80 + 1u);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), out.begin()));
}

// The sink refuses the call numbered fail_at. Data is held back, so the refusal may come out of a
// later add() or of end(), and both results are looked at.
TEST(LongForm, FailedWriteStopsTheFile) {
  const Bytes stub = stub_with(500);
  Bytes record(80, 'x');
  for (int fail_at : {1, 2, 3}) {
    SCOPED_TRACE(fail_at);
    int writes = 0;
    PagerForm form(stub, [&](std::span<const std::uint8_t>) { return ++writes < fail_at; });
    bool ok = true;
    // 1000 records and the stub come to more than 80000 bytes, enough for the long form and its
    // several writes.
    for (int i = 0; i < 1000 && ok; ++i) ok = form.add(record);
    if (ok) ok = form.end();
    EXPECT_FALSE(ok);
    EXPECT_EQ(writes, fail_at) << "nothing written after the failure";
    // The failure is remembered: later calls fail as well and do not reach the sink again.
    EXPECT_FALSE(form.add(record));
    EXPECT_FALSE(form.end());
    EXPECT_EQ(writes, fail_at);
  }
}

TEST(LongForm, PlainFormRefusesWhatIsNoLongFormOfThisProgram) {
  const Bytes stub = stub_with(2105);
  const Bytes good = written(stub, 1000, 2048);
  ASSERT_TRUE(plain_form(good));
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  // Each row changes one byte of a good file; the offsets from 32 on lie in the stub's table
  // behind the header. The length 2105 is 0839h, so 40h in its low byte makes it 2112, which no
  // longer agrees with the rest.
  const Case cases[] = {
      {"another EXE's header", 0x0A, 0x00},
      {"no header before the stub's mark", 32 + stub_layout::kHeaderLength, 0},
      {"another record count", 32 + stub_layout::kImageRecords, 5},
      {"another stub length", 32 + stub_layout::kLength, 0x40},
      {"no MZ", 0, 'X'},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    b[c.at] = c.value;
    EXPECT_FALSE(plain_form(b)) << c.name;
  }
  // 40 bytes are the whole header and the first 8 bytes of the stub.
  EXPECT_FALSE(plain_form(Bytes(good.begin(), good.begin() + 40))) << "cut inside the stub";
}

TEST(LongForm, MemoryAnExeNeedsCountsThePspTheImageAndTheMinimumAllocation) {
  struct Case {
    std::uint16_t last_page, pages, header_paragraphs, min_alloc;
    std::uint32_t bytes;
  };
  // 100h is the PSP. A row's image is its pages less the header: one page gives 512 - 32 = 480.
  // The minimum allocation counts paragraphs of 16 bytes, so 20h adds 512. The 100 bytes of a last
  // page count as 6 whole paragraphs, 96 bytes.
  const Case cases[] = {
      {0, 1, 2, 0, 0x100 + 480},                   // one full page less the header
      {0, 4, 2, 0x20, 0x100 + 4 * 512 - 32 + 512},  // and 512 bytes more
      {100, 2, 2, 0, 0x100 + 1024 - 32 + 96},       // the last page whole, and its bytes once more
      {0, 900, 2, 0x1000, 0x100 + 900 * 512 - 32 + 0x10000},
  };
  for (const Case& c : cases) {
    Bytes h(32, 0);
    h[0] = 'M';
    h[1] = 'Z';
    auto put = [&](int at, std::uint16_t v) {
      h[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
      h[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put(2, c.last_page);
    put(4, c.pages);
    put(8, c.header_paragraphs);
    put(0x0A, c.min_alloc);
    EXPECT_EQ(exe_memory_needed(h), c.bytes) << c.pages << " pages";
  }
  // Neither zeros without the "MZ" nor a header cut after three bytes gives a figure.
  EXPECT_FALSE(exe_memory_needed(Bytes(32, 0)));
  EXPECT_FALSE(exe_memory_needed(Bytes{'M', 'Z', 0}));
}

}  // namespace
}  // namespace kal::test
