// The pager file byte for byte: stub decoded and patched, one 80-character
// record per source line, ESC at the end.
#include "app/pager_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/main_flow.h"
#include "support/temp_dir.h"
#include "support/fake_pc.h"

namespace kal::test {
namespace {

// A record of 80 blanks with text laid in at 0-based columns.
std::string rec(std::vector<std::pair<int, std::string>> parts = {}) {
  std::string r(80, ' ');
  // Exchanges as many characters as it lays in, so the record keeps its 80. Text reaching past
  // column 80 would make it longer, which the file test catches by checking the size.
  for (auto& [col, text] : parts) r.replace(static_cast<std::size_t>(col), text.size(), text);
  return r;
}

// 256 bytes in a row are all different, so a shifted stub is noticed. The first byte is 3 and not
// the jump that a stub table needs, so files made with these stubs keep the plain form at any
// length.
std::string plain_stub(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

// A stub of the test's own as kalvisto.ovl, and the mark the writer must
// then accept it by.
StubMark put_stub(const TempDir& dir, const std::string& stub) {
  // The file holds the stub inverted, and the mark is taken over those stored bytes, not over the
  // decoded ones.
  std::string stored = inverted(stub);
  dir.write("kalvisto.ovl", stored);
  return stub_mark_of(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());
}

// A job for SRC.TXT to OUT.COM with the offered colours.
PagerJob job_for(const StubMark& stub, const char* source = "SRC.TXT") {
  // The mark of the built stub is only a filler here and is replaced at once by that of the test's
  // own stub; with the wrong one the writer would refuse the file.
  PagerJob job{Str(std::string_view(source)), Str(std::string_view("OUT.COM")), Str(), 15, 112, {}, built_stub_mark(), {}};
  job.stub = stub;
  return job;
}

// The names in the test's folder, in order.
std::vector<std::string> files_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// What the writer makes of a decoded stub: the colours at 8 and 9 and the
// creator note from 32 on, only where the stub reaches.
std::string patched(std::string stub, std::uint8_t text_attr, std::uint8_t status_attr) {
  // A stub counts up to 4095 bytes. The size is checked before each write, because the cases
  // include short ones: a stub of 9 bytes takes the text colour but not the status colour, one of
  // 5 bytes takes neither.
  if (stub.size() > 4095) stub.resize(4095);
  if (stub.size() > 8) stub[8] = static_cast<char>(text_attr);
  if (stub.size() > 9) stub[9] = static_cast<char>(status_attr);
  // The note has 46 characters and fills the bytes 32 to 77. A stub of 50 bytes gets its first 18
  // characters.
  std::string note = "Datei wurde mit einer Kalvisto-Version erzeugt";
  for (std::size_t k = 0; k < note.size() && 32 + k < stub.size(); ++k) stub[32 + k] = note[k];
  return stub;
}

// The records are given without their stub and the closing ESC, which the test adds. The default
// of 200 bytes has room for both colours and the whole note.
struct Case {
  const char* name;
  std::string source;
  int margin;
  std::vector<std::string> records;
  std::size_t stub_size = 200;
};

// The alphabet repeats after 26 characters, which divides neither 80 nor 60, so records that start
// at a wrong place do not look alike.
std::string s300() {
  std::string s;
  for (int i = 0; i < 300; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// The codes 127 to 206 are 80 characters, exactly one record at margin 0.
std::string high_bytes() {
  std::string s;
  for (int c = 127; c < 207; ++c) s += static_cast<char>(c);
  return s;
}

// A record has 80 - margin columns for text, so 300 characters make four records at margin 0 and
// five of 60 at margin 20. Tab stops lie 8 columns apart and count from the start of the text, not
// of the record: "a", TAB, "b" under margin 2 puts the "b" at 8 + 2 = 10. A line of exactly 80
// columns gives up its margin instead of wrapping. Ctrl-Z ends the text, also in the middle of a
// line. The table is built at the first call and kept, so references into it stay valid.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"empty source", "", 1, {}},
      {"last line without CR", "abc\r\ndef", 0, {rec({{0, "abc"}}), rec({{0, "def"}})}},
      {"CR alone ends a line too", "a\rb\r", 0, {rec({{0, "a"}}), rec({{0, "b"}})}},
      {"CR LF, then an LF alone: an empty line", "a\r\n\nb\r\n", 0, {rec({{0, "a"}}), rec(), rec({{0, "b"}})}},
      {"LF ends a line", "ab\ncd\n", 0, {rec({{0, "ab"}}), rec({{0, "cd"}})}},
      {"LF CR is two line ends", "ab\n\rcd", 0, {rec({{0, "ab"}}), rec(), rec({{0, "cd"}})}},
      {"Ctrl-Z after an LF", "ab\n\x1a" "cd\n", 0, {rec({{0, "ab"}})}},
      {"300 characters with LF ends wrap into four records", s300() + "\nz\n", 0,
       {s300().substr(0, 80), s300().substr(80, 80), s300().substr(160, 80), rec({{0, s300().substr(240)}}), rec({{0, "z"}})}},
      {"UTF-8 umlauts become CP437", "Grüße\n", 1, {rec({{1, "Gr\x81\xE1" "e"}})}},
      {"UTF-8: tab stops count characters", "äöü\tx\n", 0, {rec({{0, "\x84\x94\x81"}, {8, "x"}})}},
      {"UTF-8 byte order mark is dropped", "\xEF\xBB\xBF" "a\tb\r\n", 0, {rec({{0, "a"}, {8, "b"}})}},
      {"UTF-8 box drawing, euro and emoji", "│ 5 € 😀\n", 0, {rec({{0, "\xB3 5 EUR ?"}})}},
      {"one invalid UTF-8 byte: read byte for byte", "ä\xFF\n", 0, {rec({{0, "\xC3\xA4\xFF"}})}},
      {"Ctrl-Z ends the text", "ab\r\ncd\x1a" "ef\r\ngh\r\n", 0, {rec({{0, "ab"}}), rec({{0, "cd"}})}},
      {"300 characters with margin 20: five records", s300() + "\r\n", 20,
       {rec({{20, s300().substr(0, 60)}}), rec({{20, s300().substr(60, 60)}}), rec({{20, s300().substr(120, 60)}}),
        rec({{20, s300().substr(180, 60)}}), rec({{20, s300().substr(240, 60)}})}},
      {"a paragraph wraps at its blanks", "Ein Absatz, " + std::string(70, 'w') + " geht weiter.\n", 1,
       {rec({{1, "Ein Absatz,"}}), rec({{1, std::string(70, 'w') + " geht"}}), rec({{1, "weiter."}})}},
      {"80 characters under margin 1 move into the margin", std::string(80, 'x') + "\r\n", 1, {std::string(80, 'x')}},
      {"UTF-8: a stand-in takes its columns", std::string(77, 'x') + "€\n", 1, {std::string(77, 'x') + "EUR"}},
      {"TAB at column 1", "\tx\r\n", 0, {rec({{8, "x"}})}},
      {"TAB at column 8", "1234567\tx\r\n", 0, {rec({{0, "1234567"}, {8, "x"}})}},
      {"TAB at column 9", "12345678\tx\r\n", 0, {rec({{0, "12345678"}, {16, "x"}})}},
      {"TAB at column 16", "123456789012345\tx\r\n", 0, {rec({{0, "123456789012345"}, {16, "x"}})}},
      {"blanks after a TAB stay", "a\t   z\r\n", 0, {rec({{0, "a"}, {11, "z"}})}},
      {"BS goes back a column", "a\bz\r\n12345678\b  y\r\n_\bx\r\n", 0,
       {rec({{0, "z"}}), rec({{0, "1234567"}, {9, "y"}}), rec({{0, "x"}})}},
      {"Windows-1252 becomes CP437", "M\xFCller \x84Zitat\x93 \x96 5 \x80\r\n", 0, {rec({{0, "M\x81ller \"Zitat\" - 5 EUR"}})}},
      {"only a TAB gives blanks", "\t\r\n", 5, {rec()}},
      {"two TABs in a row", "x\t\ty\r\n", 0, {rec({{0, "x"}, {16, "y"}})}},
      {"TAB with margin 2", "a\tb\r\n", 2, {rec({{2, "a"}, {10, "b"}})}},
      {"control characters become blanks", "a\x1b" "b\x01" "c\x1f" "d\x07" "e\x0c" "f\r\n", 0,
       {rec({{0, "a b c d e f"}})}},
      {"code 0 stays", std::string("a\0b\r\n", 5), 0, {rec({{0, std::string("a\0b", 3)}})}},
      {"codes 127 and above are copied", high_bytes() + "\r\n", 0, {high_bytes()}},
      {"margin 20 leaves 60 characters a record", std::string(100, 'm') + "\r\n", 20,
       {rec({{20, std::string(60, 'm')}}), rec({{20, std::string(40, 'm')}})}},
      {"empty lines are blank records", "\r\n\r\nq", 3, {rec(), rec(), rec({{3, "q"}})}},
      {"stub of 4095 bytes", "x", 0, {rec({{0, "x"}})}, 4095},
      {"stub shorter than 10 bytes", "x", 0, {rec({{0, "x"}})}, 9},
      {"stub of 5 bytes", "x", 0, {rec({{0, "x"}})}, 5},
  };
  return all;
}

class PagerWriter : public ::testing::TestWithParam<Case> {};

// Builds the whole expected file independently of the writer: the patched stub, the records and
// the ESC.
TEST_P(PagerWriter, WritesTheExactFile) {
  const Case& c = GetParam();
  TempDir dir;
  std::string stub = plain_stub(c.stub_size);
  PagerJob job = job_for(put_stub(dir, stub));
  dir.write("SRC.TXT", c.source);
  FakePc fake;
  job.margin_prefix = Str::blanks(static_cast<std::size_t>(c.margin));
  // Both colours differ from the offered 15 and 112, so a writer that ignored the job's values
  // would fail.
  job.text_attr = 0x1E;
  job.status_attr = 0x4F;
  // Starts as a failure, so that "done" can only come from the call.
  PagerResult result = PagerResult::source_failed;
  EXPECT_EQ(fake.run([&] { result = write_pager_file(job); }), -1);
  EXPECT_EQ(result, PagerResult::done);

  std::string expected = patched(stub, 0x1E, 0x4F);
  for (const auto& r : c.records) {
    // Checks the table itself: a record laid in wrongly is reported here and not as a fault of the
    // writer.
    ASSERT_EQ(r.size(), 80u);
    expected += r;
  }
  expected += '\x1b';
  std::string got = dir.read("OUT.COM");
  // The sizes must agree first, because the loop indexes both strings by the length of one.
  ASSERT_EQ(got.size(), expected.size());
  // Compared byte by byte to name the first place that differs; as unsigned numbers, control codes
  // and bytes above 127 stay readable in the message.
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(got[i])), static_cast<int>(static_cast<unsigned char>(expected[i])))
        << "at byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, PagerWriter, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n;
                           // GoogleTest takes only letters, digits and underscores in a test name,
                           // so the blanks and punctuation are exchanged. Names must also be
                           // unique, so two cases may not differ in punctuation alone.
                           for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(PagerWriterStub, CtrlZNearTheEndOfTheStubIsKept) {
  // A text append would cut the file at this byte and lose the stub's tail.
  TempDir dir;
  std::string stub = plain_stub(300);
  // Byte 290 lies behind the creator note, which ends at 77, so patching the stub does not
  // overwrite it.
  stub[290] = '\x1a';
  PagerJob job = job_for(put_stub(dir, stub));
  dir.write("SRC.TXT", "hi\r\n");
  FakePc fake;
  EXPECT_EQ(fake.run([&] { write_pager_file(job); }), -1);
  EXPECT_EQ(dir.read("OUT.COM"), patched(stub, 15, 112) + rec({{0, "hi"}}) + "\x1b");
}

// Source lines are counted here, not records. Under margin 1 the 200 characters need three records
// but count once, the 80 characters moved into the margin count once, and "kurz" does not count:
// 2. An empty read_as stands for CP437, whether it was found or named.
TEST(PagerWriterText, TellsWhatTheReportSaysOfTheText) {
  struct {
    const char* what;
    // A std::string because the UTF-16 text contains a 0; it is built with its length of 4, which
    // keeps that byte.
    std::string source;
    const char* encoding;  // -e, or nullptr
    std::uint64_t reshaped;
    std::string read_as;
  } cases[] = {
      {"CP437 lines that fit", "kurz\r\n\x81" "ber\r\n", nullptr, 0, ""},
      {"a wrapped line and one moved into its margin",
       std::string(200, 'a') + "\n" + std::string(80, 'b') + "\nkurz\n", nullptr, 2, ""},
      {"UTF-8", "Gr\xC3\xBC\xC3\x9F" "e\n", nullptr, 0, "UTF-8"},
      {"Windows-1252", "Gr\xFC\xDF" "e\n", nullptr, 0, "Windows-1252"},
      {"UTF-16", std::string("\xFF\xFEG\0", 4), nullptr, 0, "UTF-16"},
      {"a name given", "Gr\xFC\xDF" "e\n", "ISO-8859-15", 0, "ISO-8859-15"},
      {"CP437 given", "Gr\xC3\xBC\xC3\x9F" "e\n", "cp437", 0, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PagerJob job = job_for(put_stub(dir, plain_stub(50)));
    // The margin matters: without it the line of 80 characters would fit as it is and not be
    // counted.
    job.margin_prefix = Str::blanks(1);
    dir.write("SRC.TXT", c.source);
    FakePc fake;
    // The optional is dereferenced without a check, so the table may hold only names the program
    // knows.
    if (c.encoding) job.encoding = *encoding_named(c.encoding);
    PagerText text;
    PagerResult result = PagerResult::source_failed;
    fake.run([&] { result = write_pager_file(job, &text); });
    EXPECT_EQ(result, PagerResult::done);
    EXPECT_EQ(text.reshaped_lines, c.reshaped);
    EXPECT_EQ(text.read_as, c.read_as);
  }
}

TEST(PagerWriterScreen, ShowsWhatItWritesAndCountsLines) {
  TempDir dir;
  PagerJob job = job_for(put_stub(dir, plain_stub(50)));
  dir.write("SRC.TXT", "1\r\n2\r\n3\r\n");
  FakePc fake;
  fake.run([&] { write_pager_file(job); });
  std::string screen = fake.screen();
  EXPECT_NE(screen.find("Schreibe nun SRC.TXT nach OUT.COM"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Wandle TABs um und addiere den linken Rand ..."), std::string::npos);
  // The counter is written over itself, so after the last line the screen shows the total.
  EXPECT_NE(screen.find("Bearbeite Zeile : 3"), std::string::npos);
}

TEST(PagerWriterScreen, LineCounterIsSixteenBitsWide) {
  TempDir dir;
  PagerJob job = job_for(put_stub(dir, plain_stub(50)));
  // A CR alone ends a line, so this is 65537 empty lines, one more than 16 bits can count up to
  // before returning to 0 and then 1.
  dir.write("SRC.TXT", std::string(65537, '\r'));
  FakePc fake;
  fake.run([&] { write_pager_file(job); });
  std::string screen = fake.screen();
  // 65537 shows as 1, written over the 65535 before it; the records all count.
  EXPECT_NE(screen.find("Bearbeite Zeile : 15535"), std::string::npos) << screen;
  // 50 bytes of stub, 5,242,960 of records and the ESC: the count on the screen wraps, the file
  // does not.
  EXPECT_EQ(fs::file_size(dir / "OUT.COM"), 50u + 65537u * 80u + 1u);
}

TEST(PagerWriterErrors, MissingStubIsTheOverlayError) {
  TempDir dir;
  // PATH is narrowed to the test's folder, so a kalvisto.ovl installed elsewhere on the machine is
  // not found instead.
  ScopedEnv path("PATH", dir.path.string());
  dir.write("SRC.TXT", "x\r\n");
  FakePc fake;
  PagerJob job{Str(std::string_view("SRC.TXT")), Str(std::string_view("OUT.COM")), Str(), 15, 112, {}, {}, {}};
  // make_pager_file reports a failure on the screen and ends the run with code 1, where
  // write_pager_file returns a PagerResult to its caller.
  EXPECT_EQ(fake.run([&] { make_pager_file(job); }), 1);
  std::string screen = fake.screen();
  EXPECT_NE(screen.find("Bearbeitung der Overlay-Datei auf!"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(dir / "OUT.COM"));
}

TEST(PagerWriterErrors, ASourceThatCannotBeReadTouchesNoTarget) {
  // Refused before the stub is read or the overwrite question asked: the
  // "J" stays unread, and an older target is as it was.
  struct {
    const char* name;
    // A function for each kind of source; "missing" creates nothing. The FIFO has no writer and
    // /dev/zero has no end, so simply reading either of them could wait or run for ever.
    void (*make)(const TempDir&);
  } cases[] = {
      {"missing", [](const TempDir&) {}},
      {"fifo", [](const TempDir& d) { ASSERT_EQ(mkfifo((d / "SRC.TXT").c_str(), 0600), 0); }},
      {"folder", [](const TempDir& d) { d.dir("SRC.TXT"); }},
      {"device", [](const TempDir& d) { fs::create_symlink("/dev/zero", d / "SRC.TXT"); }},
  };
  for (auto& c : cases) {
    // Run with and without an older target, as the overwrite question would come up only with one.
    for (bool old_target : {false, true}) {
      TempDir dir;
      PagerJob job = job_for(put_stub(dir, plain_stub(40)));
      c.make(dir);
      if (old_target) dir.write("OUT.COM", "alt");
      FakePc fake;
      fake.keys.type("J");
      EXPECT_EQ(fake.run([&] { make_pager_file(job); }), 1) << c.name;
      std::string screen = fake.screen();
      EXPECT_NE(screen.find("Bearbeitung der Quell-Datei auf!"), std::string::npos) << c.name << "\n" << screen;
      // The "J" still waiting shows that no question was asked.
      EXPECT_EQ(fake.keys.left(), 1u) << c.name;
      if (old_target) {
        EXPECT_EQ(dir.read("OUT.COM"), "alt") << c.name;
      }
      EXPECT_EQ(dir.exists("OUT.COM"), old_target) << c.name;
    }
  }
}

TEST(PagerWriterErrors, AWriteProtectedTargetIsTheTargetError) {
  // Replacing the file would pass over its write protection. Root may
  // write every file, so the run is made as nobody in a child of its own.
  TempDir dir;
  PagerJob job = job_for(put_stub(dir, plain_stub(40)));
  dir.write("SRC.TXT", "x\r\n");
  dir.write("OUT.COM", "protected");
  fs::permissions(dir / "OUT.COM", fs::perms(0444));
  // The folder itself is open to everyone, so that the other user can create and rename files in
  // it. Only the protection of OUT.COM is left as a ground for refusal.
  fs::permissions(dir.path, fs::perms(0777));
  // Gives its verdict as a bool and uses no EXPECT, because a failure noted in the child process
  // would not reach the parent's report.
  auto run = [&] {
    FakePc fake;
    fake.keys.type("J");
    return fake.run([&] { make_pager_file(job); }) == 1 &&
           fake.screen().find("Bearbeitung der Ziel-Datei auf!") != std::string::npos;
  };
  bool refused = false;
  if (geteuid() != 0) {
    refused = run();
  } else {
    pid_t pid = fork();
    // The group is changed first, since after setuid the process may no longer do so. _exit ends
    // the child without running destructors, so it does not delete the folder that the parent
    // still looks at. A failed change of user gives 1 and is not mistaken for a refusal.
    if (pid == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 && run() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as not refused.
    refused = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(dir.read("OUT.COM"), "protected");
  // The exact list shows that no temporary file of the writer stayed behind.
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"OUT.COM", "SRC.TXT", "kalvisto.ovl"}));
}

TEST(PagerWriterErrors, OnlyTheProgramsOwnStubIsUsed) {
  // kalvisto.ovl as the build made it, and as it may be found instead.
  const std::string built = TempDir::read_file(fs::path(KALVISTO_OUT_DIR) / "kalvisto.ovl");
  // The changed copies below need a byte in the middle and one to cut off; an empty file would
  // make those indexes invalid.
  ASSERT_GT(built.size(), 32u);
  std::string foreign = built;
  // One bit differs and the length is the same, so this copy can be told from the real one by its
  // contents alone.
  foreign[foreign.size() / 2] = static_cast<char>(foreign[foreign.size() / 2] ^ 0x01);
  struct {
    const char* name;
    std::string ovl;
  } cases[] = {
      {"empty", ""},
      {"cut", built.substr(0, built.size() - 1)},
      {"foreign", foreign},
      {"one byte longer", built + '\xff'},
      {"longer than a stub can be", built + std::string(5000, '\xff')},
  };
  for (auto& c : cases) {
    // An older target must survive a refused stub, and where there was none, none may appear.
    for (bool old_target : {false, true}) {
      TempDir dir;
      dir.write("kalvisto.ovl", c.ovl);
      dir.write("SRC.TXT", "x\r\n");
      if (old_target) dir.write("OUT.COM", "alt");
      FakePc fake;
      fake.keys.type("J");
      PagerJob job{Str(std::string_view("SRC.TXT")), Str(std::string_view("OUT.COM")), Str(), 15, 112, {}, built_stub_mark(), {}};
      EXPECT_EQ(fake.run([&] { make_pager_file(job); }), 1) << c.name;
      std::string screen = fake.screen();
      EXPECT_NE(screen.find("Bearbeitung der Overlay-Datei auf!"), std::string::npos) << c.name << "\n" << screen;
      EXPECT_EQ(fake.keys.left(), 1u) << c.name << ": nothing is asked";
      if (old_target) {
        EXPECT_EQ(dir.read("OUT.COM"), "alt") << c.name;
      }
      EXPECT_EQ(dir.exists("OUT.COM"), old_target) << c.name;
      // The overlay and the source, and the old target where there was one; any other name would
      // be a leftover.
      EXPECT_EQ(files_in(dir).size(), old_target ? 3u : 2u) << c.name;
    }
  }
  // The stub as built passes, and is what the pager file begins with.
  TempDir dir;
  dir.write("kalvisto.ovl", built);
  dir.write("SRC.TXT", "x\r\n");
  FakePc fake;
  PagerJob job{Str(std::string_view("SRC.TXT")), Str(std::string_view("OUT.COM")), Str(), 15, 112, {}, built_stub_mark(), {}};
  EXPECT_EQ(fake.run([&] { make_pager_file(job); }), -1) << fake.screen();
  // Inverting the stored file gives the decoded stub, which then carries the offered colours and
  // the creator note. One record keeps the file far below the length where the form changes.
  EXPECT_EQ(dir.read("OUT.COM"), patched(inverted(built), 15, 112) + rec({{0, "x"}}) + "\x1b");
}

TEST(PagerWriterErrors, StubThatCannotBeOpenedLeavesTheTargetAlone) {
  // A FIFO is found by the lookup but refused when opened.
  struct {
    const char* name;
    const char* old_target;  // nullptr: no target yet
    // "J" is supplied only with an old target, as no question comes without one.
    const char* keys;
  } cases[] = {{"no target yet", nullptr, ""}, {"old target, overwrite allowed", "alt", "J"}};
  for (auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "kalvisto.ovl").c_str(), 0600), 0);
    dir.write("SRC.TXT", "x\r\n");
    if (c.old_target) dir.write("OUT.COM", c.old_target);
    FakePc fake;
    fake.keys.type(c.keys);
    PagerJob job{Str(std::string_view("SRC.TXT")), Str(std::string_view("OUT.COM")), Str(), 15, 112, {}, {}, {}};
    EXPECT_EQ(fake.run([&] { make_pager_file(job); }), 1) << c.name;
    std::string screen = fake.screen();
    // The message names the target file although the stub is what cannot be opened: the lookup had
    // found it, so the overlay error does not apply, and the failure shows up while the target is
    // being made.
    EXPECT_NE(screen.find("Bearbeitung der Ziel-Datei auf!"), std::string::npos) << c.name << "\n" << screen;
    if (c.old_target) {
      EXPECT_EQ(dir.read("OUT.COM"), c.old_target) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(dir / "OUT.COM")) << c.name;
    }
  }
}

// A file-size limit stands in for a full disk: every write past it fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default this signal ends the process as soon as a write passes the limit. Ignored, the
    // write fails with an error, as on a full disk.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit r = old_;
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
    // limit again without special rights.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    // Both the limit and the handler belong to the whole process, so they must go back before
    // another test writes a file.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

TEST(PagerWriterErrors, FullDiskEndsTheLoopAsAFailureAndKeepsTheOldTarget) {
  for (bool old_target : {false, true}) {
    TempDir dir;
    PagerJob job = job_for(put_stub(dir, plain_stub(100)));
    // More text than the writer holds in its buffers at once.
    std::string text;
    // 60000 lines make 4.8 million bytes of records against a limit of 100000, so writing fails
    // long before the text ends.
    for (int i = 0; i < 60000; ++i) text += "line " + std::to_string(i) + std::string(50, '.') + "\r\n";
    dir.write("SRC.TXT", text);
    const std::string old = "an older pager file";
    if (old_target) dir.write("OUT.COM", old);
    FakePc fake;
    fake.keys.type("J");
    // Starts as a success, so that the failure must come from the call.
    PagerResult result = PagerResult::done;
    int code;
    {
      // The limit holds for this block alone; the checks and the test's own output after it are
      // not affected.
      FileSizeLimit limit(100000);
      code = fake.run([&] { result = write_pager_file(job); });
    }
    // The run itself ends normally: a full disk is handed back as a result and does not end the
    // program from inside the writer.
    EXPECT_EQ(code, -1);
    EXPECT_EQ(result, PagerResult::target_failed);
    std::string screen = fake.screen();
    // The last line's number could stand on the screen only if the loop had gone through the whole
    // source.
    EXPECT_EQ(screen.find("Bearbeite Zeile : 60000"), std::string::npos) << "the loop ran on after the failure";
    EXPECT_EQ(dir.exists("OUT.COM"), old_target);
    if (old_target) {
      EXPECT_EQ(dir.read("OUT.COM"), old);
    }
    EXPECT_EQ(files_in(dir).size(), old_target ? 3u : 2u) << "nothing of the new file is left";
  }
}

}  // namespace
}  // namespace kal::test

namespace kal::test {
namespace {

// The answer counts in upper and lower case. In "xN" the "x" is no answer and is passed over until
// the "N" comes, which ends the run with code 1.
TEST(PagerWriterOverwrite, AskedOnlyForAnExistingTarget) {
  struct {
    const char* key;
    int code;
    bool replaced;
  } cases[] = {{"J", -1, true}, {"j", -1, true}, {"N", 1, false}, {"xN", 1, false}};
  for (auto& c : cases) {
    TempDir dir;
    PagerJob job = job_for(put_stub(dir, plain_stub(20)));
    dir.write("SRC.TXT", "neu\r\n");
    dir.write("OUT.COM", "alt");
    FakePc fake;
    fake.keys.type(c.key);
    EXPECT_EQ(fake.run([&] { make_pager_file(job); }), c.code) << c.key;
    EXPECT_EQ(dir.read("OUT.COM") != "alt", c.replaced) << c.key;
    // One bell for the question, also when the first key was not an answer.
    EXPECT_EQ(fake.speaker.bells, 1) << c.key;
    std::string screen = fake.screen();
    if (c.replaced) {
      EXPECT_NE(screen.find("Die Datei OUT.COM existiert schon! "), std::string::npos) << screen;
    } else {
      // After a refusal the error names the file itself, OUT.COM, where other failures of the
      // target say "Ziel".
      EXPECT_NE(screen.find("Bearbeitung der OUT.COM-Datei auf!"), std::string::npos) << screen;
    }
  }
}

}  // namespace
}  // namespace kal::test

