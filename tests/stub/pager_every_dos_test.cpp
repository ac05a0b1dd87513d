// Pager files as the writer gives them, started by each loader they meet:
// the default one (reads what fits, as DOSBox and FreeDOS do), MS-DOS 3 to
// 6 (refuses a COM file of FF00h bytes or more, leaves stale memory) and
// MS-DOS 2 (names no program file, so the stub shows what is in memory).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "stub/pager_screen.h"

namespace kal::test {
namespace {

constexpr int kRows = 24;
const KeyStroke kGoTo{'g', 0x22}, kFind{'/', 0x35};

struct Loader {
  const char* name;
  DosOptions options;
  bool reads_its_file;
};

const std::vector<Loader>& loaders() {
  static const std::vector<Loader> all = {
      {"default", DosOptions{}, true},
      {"MS-DOS 6", ms_dos_loader(), true},
      {"MS-DOS 3.3", ms_dos_loader(3), true},
      {"MS-DOS 2", dos2_loader(), false},
  };
  return all;
}

// The last line says "Schluss", the last one that the long form loads
// with the stub says "Grenze".
struct Text {
  PagerText text;
  Bytes file;
};

const Text& text_of(int lines) {
  static std::map<int, Text> made;
  auto it = made.find(lines);
  if (it != made.end()) return it->second;
  Text t;
  t.text.lines = numbered_lines(lines);
  const int in_image = long_image_lines();
  if (lines > in_image) t.text.lines[static_cast<std::size_t>(in_image - 1)] = "hier ist die Grenze";
  t.text.lines.back() = "Schluss mit dem Text";
  t.file = written_pager_file(t.text);
  return made.emplace(lines, std::move(t)).first->second;
}

TEST(PagerEveryDos, FormChangesAtTheFirstLengthThatMsDosRefusesAsACom) {
  const int last = last_plain_lines();
  const Bytes plain = text_of(last).file;
  EXPECT_EQ(plain, pager_file(text_of(last).text)) << "the plain form as it always was";
  EXPECT_LT(plain.size(), 0xFF00u);
  EXPECT_GE(plain.size() + 80, 0xFF00u);
  const Bytes& long_form = text_of(last + 1).file;
  ASSERT_EQ(long_form.size(), 32 + pager_stub().size() + 80u * (last + 1) + 1);
  EXPECT_EQ(long_form[0], 'M');
  EXPECT_EQ(long_form[1], 'Z');
  DosEmulator com(ms_dos_loader());
  EXPECT_FALSE(com.load(pager_file(text_of(last + 1).text))) << "the plain form would not start";
}

// Every length around the change, and long ones, under every loader: the
// first page, End, G to the first and the last line, and a search for a
// word on the last line. Under DOS 2 the last line is the last one in
// memory, and the total says that more follows.
TEST(PagerEveryDos, EveryLengthStartsAndReachesItsLastLine) {
  const int in_image = long_image_lines();
  for (int lines : {last_plain_lines(), last_plain_lines() + 1, 1000, 10000, 100000}) {
    const Text& t = text_of(lines);
    for (const Loader& l : loaders()) {
      SCOPED_TRACE(std::to_string(lines) + " lines, " + l.name);
      const int shown = l.reads_its_file ? lines : std::min(lines, in_image);
      const bool more = shown < lines;
      const long last_top = shown - kRows;
      Pager p(t.file, l.options);
      ASSERT_TRUE(p.loaded) << p.pc.load_error();
      ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
      EXPECT_TRUE(shows_page(p.pc, t.text.lines, 0));
      EXPECT_TRUE(shows_status(p.pc, 1, shown, share(0, shown), "F1 Hilfe", more));

      ASSERT_EQ(p.keys({key::end}), Stop::waiting_for_key) << p.pc.fault();
      EXPECT_TRUE(shows_page(p.pc, t.text.lines, last_top));
      EXPECT_TRUE(shows_status(p.pc, last_top + 1, shown, 100, "F1 Hilfe", more));

      p.keys({kGoTo});
      p.type("1");
      p.keys({key::enter});
      EXPECT_TRUE(shows_page(p.pc, t.text.lines, 0));
      p.keys({kGoTo});
      p.type(std::to_string(lines));
      p.keys({key::enter});
      EXPECT_TRUE(shows_page(p.pc, t.text.lines, last_top)) << "the last line, or the last in memory";

      // From a few thousand lines before the end, so the search crosses
      // from the records in memory to those read from the file.
      p.keys({kGoTo});
      p.type(std::to_string(std::max(1, lines - 5000)));
      p.keys({key::enter});
      p.keys({kFind});
      p.type(more ? "grenze" : "schluss");
      ASSERT_EQ(p.keys({key::enter}), Stop::waiting_for_key) << p.pc.fault();
      EXPECT_TRUE(shows_status(p.pc, last_top + 1, shown, 100, "F1 Hilfe", more));
      EXPECT_EQ(p.pc.row_text(kRows - 1), record(t.text.lines[static_cast<std::size_t>(shown - 1)]));
      EXPECT_EQ(columns_in(p.pc, kRows - 1, 112), marked(more ? 13 : 0, more ? 6 : 7));
      if (more) {
        p.keys({kFind});
        p.type("schluss");
        p.keys({key::enter});
        EXPECT_TRUE(shows_status(p.pc, last_top + 1, shown, 100, "Nicht gefunden", true));
      }
      EXPECT_TRUE(p.pc.unhandled().empty());
      ASSERT_EQ(p.keys({key::escape}), Stop::ended);
      EXPECT_EQ(p.pc.exit_code(), 0);
    }
  }
}

// The long form under a DOS that names its file, with the file gone or
// failing: the records of the image, never the stale memory past them.
TEST(PagerEveryDos, LongFormWithoutItsFileShowsTheRecordsOfItsImage) {
  const Text& t = text_of(1000);
  Bytes other = t.file;
  other[32 + 8] = 0x1F;  // the same text behind another stub
  const auto none = [](DosEmulator&) {};
  struct Case {
    const char* name;
    std::function<void(DosEmulator&)> change;
    std::string path = "C:\\PAGER.COM";
  };
  const Case cases[] = {
      {"file gone", [](DosEmulator& pc) { pc.remove_file("C:\\PAGER.COM"); }},
      {"no name in the environment", none, ""},
      {"first read fails", [](DosEmulator& pc) { pc.fail_reads_after(0); }},
      {"another file under its name", [&](DosEmulator& pc) { pc.add_file("C:\\PAGER.COM", other); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosOptions o = ms_dos_loader();
    o.program_path = c.path;
    Pager p(t.file, o, c.change);
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
    EXPECT_TRUE(shows_status(p.pc, 1, long_image_lines(), share(0, long_image_lines()), "F1 Hilfe", true));
    p.keys({key::end});
    EXPECT_TRUE(shows_page(p.pc, t.text.lines, long_image_lines() - kRows));
    EXPECT_EQ(p.pc.open_files(), 0);
  }
}

// The long form's image must come whole out of the MZ header, in every
// memory that holds its 64 KB and the stub's cache, and no less.
TEST(PagerEveryDos, LongFormStartsInTheMemoryItsHeaderAsksFor) {
  const Text& t = text_of(1000);
  const Bytes& f = t.file;
  auto word = [&](int at) { return std::uint32_t{f[at]} | (std::uint32_t{f[at + 1]} << 8); };
  const std::uint32_t image = word(4) * 512 - (word(2) ? 512 - word(2) : 0) - word(8) * 16;
  const std::uint32_t least = 0x10 + (image + 15) / 16 + word(0x0A);  // paragraphs from the PSP on
  for (std::uint32_t paragraphs : {least, least - 1}) {
    SCOPED_TRACE(paragraphs);
    DosOptions o = ms_dos_loader();
    o.memory_top = static_cast<std::uint16_t>(o.psp + paragraphs);
    Pager p(f, o);
    if (paragraphs < least) {
      EXPECT_FALSE(p.loaded);
      continue;
    }
    ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
    EXPECT_TRUE(shows_status(p.pc, 1, 1000, 2)) << "the file is read through the cache";
    p.keys({key::end});
    EXPECT_EQ(p.pc.row_text(kRows - 1), record("Schluss mit dem Text"));
  }
}

}  // namespace
}  // namespace kal::test
