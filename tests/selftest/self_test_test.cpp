#include "selftest/self_test.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "screen/windows.h"
#include "selftest/block_sum.h"
#include "selftest/infection_report.h"
#include "selftest_fixture.h"

namespace kal::test {
namespace {

std::string failure_line(int kind) {
  const Str lines[] = {
      "#######   Kann Datei KALVISTO.EXE nicht finden!   ######",
      "#######   Checksummendatei KALVISTO existiert nicht/zerstört  #######",
      "#######   Checksummenfehler in Datei KALVISTO.XXX !   #######",
      "#######   Länge der Datei KALVISTO.EXE hat sich geändert   #######",
      "#######   Datum der Datei KALVISTO.EXE hat sich verändert!   ######",
      "#######   Konnte Datei KALVISTO.XXX nicht öffnen!  ######",
      "#######   Meine Overlaydatei KALVISTO.OVR existiert nicht!   ######",
      "#######   Länge der Overlaydatei KALVISTO.OVR hat sich geändert!  ######",
  };
  return cp437(lines[kind]);
}

class SelfTest : public TempDirTest {
 public:
  // Runs the self-test; the exit code, or -1 when it returned (passed).
  int run_self_test(const Str& base = "kalvisto") {
    return fake().run([&] { self_test(base); });
  }
  std::string growth_row() {
    for (const auto& row : screen())
      if (row.rfind(cp437("     Programm ist um "), 0) == 0) return row;
    return "";
  }
  std::vector<std::string> warned() {
    std::vector<std::string> names;
    const std::string head = "###### Warnung: Befall wahrscheinlich durch einen ";
    for (const auto& row : screen())
      if (row.rfind(head, 0) == 0) names.push_back(row.substr(head.size(), row.size() - head.size() - 14));
    return names;
  }
  bool screen_blank() {
    for (const auto& row : screen())
      if (!row.empty()) return false;
    return true;
  }
};

TEST_F(SelfTest, PassesForProgramsOfEverySize) {
  // Multiples of the 18000-byte buffer of the heap and of the 64 KB reads
  // end with a read of 0 bytes.
  for (std::size_t n : {0u, 1u, 17999u, 18000u, 18001u, 36000u, 54001u, 65536u, 131073u}) {
    std::string bytes = program_bytes(n);
    put_program(bytes);
    put_checksum(matching(bytes));
    std::int32_t free_before = fake().machine.heap.mem_avail();
    EXPECT_EQ(run_self_test(), -1) << n;
    EXPECT_TRUE(screen_blank()) << n;
    EXPECT_EQ(fake().machine.heap.mem_avail(), free_before) << n;
    EXPECT_TRUE(fake().speaker.tones.empty()) << n;
    EXPECT_EQ(fake().dos.peek_io_result(), 0);
  }
}

TEST_F(SelfTest, FirstDifferenceIsReported) {
  const std::string bytes = program_bytes(40000);
  struct Case {
    const char* what;
    std::function<void(SelfTest&, ChecksumValues&)> change;
    int kind;
    Str growth;  // "" when no growth line
    std::vector<std::string> viruses;
  };
  auto overlay = [](std::int32_t stored, int actual) {
    return [=](SelfTest& t, ChecksumValues& v) {
      v.overlay_length = stored;
      if (actual >= 0) write_bytes(t.dir_ / "KALVISTO.OVR", std::string(actual, 'o'));
    };
  };
  const Case cases[] = {
      {"grown by 512", [](SelfTest&, ChecksumValues& v) { v.length -= 512; }, 3,
       "     Programm ist um 512 Bytes größer geworden!",
       {"512", "Friday the 13th", "Aids v2", "Polimer", "Polish-2"}},
      {"shrunk by 648", [](SelfTest&, ChecksumValues& v) { v.length += 648; }, 3, "", {"Wien/Lisbon"}},
      {"length and stamp differ", [](SelfTest&, ChecksumValues& v) { v.length -= 1024; v.stamp += 2; }, 3,
       "     Programm ist um 1.024 Bytes größer geworden!", {"V1024", "Nomenclature", "Lozinsky", "Best Wish"}},
      {"stamp", [](SelfTest&, ChecksumValues& v) { v.stamp ^= 1; }, 4, "", {}},
      {"stamp and sum", [](SelfTest&, ChecksumValues& v) { v.stamp += 32; v.sum += 1; }, 4, "", {}},
      {"sum", [](SelfTest&, ChecksumValues& v) { v.sum += 1; }, 2, "", {}},
      {"sum without addend", [&](SelfTest&, ChecksumValues& v) { v.sum = byte_sum(bytes); }, 2, "", {}},
      {"overlay missing", overlay(100, -1), 6, "", {}},
      {"overlay grown", overlay(100, 120), 7, "     Programm ist um  20 Bytes größer geworden!", {}},
      {"overlay shrunk", overlay(612, 100), 7, "", {"512", "Friday the 13th", "Aids v2", "Polimer", "Polish-2"}},
      {"overlay empty", overlay(11, 0), 7, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.reset();
    fs::remove(dir_ / "KALVISTO.OVR");
    put_program(bytes);
    ChecksumValues v = matching(bytes);
    c.change(*this, v);
    put_checksum(v);
    EXPECT_EQ(run_self_test(), 1);
    EXPECT_EQ(screen()[0], failure_line(c.kind));
    EXPECT_EQ(growth_row(), cp437(c.growth));
    EXPECT_EQ(warned(), c.viruses);
  }
}

TEST_F(SelfTest, OverlayLookedAtOnlyAboveTen) {
  const std::string bytes = program_bytes(1000);
  for (std::int32_t stored : {10, 0, -5, -2147483647 - 1}) {
    fake_.reset();
    put_program(bytes);
    ChecksumValues v = matching(bytes);
    v.overlay_length = stored;
    put_checksum(v);
    EXPECT_EQ(run_self_test(), -1) << stored;
  }
  // A matching overlay passes, wherever the lookup finds it.
  write_bytes(dir_ / "KALVISTO.OVR", std::string(4711, 'o'));
  fake_.reset();
  ChecksumValues v = matching(bytes);
  v.overlay_length = 4711;
  put_checksum(v);
  EXPECT_EQ(run_self_test(), -1);
}

TEST_F(SelfTest, EmptyChecksumFileFailsTheLength) {
  const std::string bytes = program_bytes(2000);
  put_program(bytes);
  write_bytes(dir_ / "KALVISTO.XXX", "");
  EXPECT_EQ(run_self_test(), 1);
  EXPECT_EQ(screen()[0], failure_line(3));
  EXPECT_EQ(growth_row(), cp437("     Programm ist um 2.000 Bytes größer geworden!"));
}

TEST_F(SelfTest, ChecksumFileMissingOrUnopenable) {
  put_program(program_bytes(100));
  EXPECT_EQ(run_self_test(), 1);
  EXPECT_EQ(screen()[0], failure_line(1));
  EXPECT_EQ(growth_row(), "");
  EXPECT_TRUE(warned().empty());

  // A directory or a FIFO by that name does not open as a text file; the
  // FIFO must not make the start-up wait for a writer.
  fs::create_directory(dir_ / "KALVISTO.XXX");
  fake_.reset();
  EXPECT_EQ(run_self_test(), 1);
  EXPECT_EQ(screen()[0], failure_line(5));
  fs::remove(dir_ / "KALVISTO.XXX");
  ASSERT_EQ(mkfifo((dir_ / "KALVISTO.XXX").c_str(), 0644), 0);
  fake_.reset();
  EXPECT_EQ(run_self_test(), 1);
  EXPECT_EQ(screen()[0], failure_line(5));
}

TEST_F(SelfTest, NamesMatchWithoutRegardToCase) {
  const std::string bytes = program_bytes(3000);
  write_bytes(dir_ / "kalvisto.exe", bytes);
  ChecksumValues v;
  {
    SearchRec r;
    ASSERT_EQ(fake().dos.find_first("KALVISTO.EXE", kAttrAny, r), 0);
    v = {byte_sum(bytes) + kFixedAddend, 3000, r.utc_time, 0};
  }
  write_bytes(dir_ / "kalvisto.xxx", checksum_file_text(v));
  EXPECT_EQ(run_self_test(), -1);
}

TEST_F(SelfTest, BaseNameIsFirstEightLettersRaised) {
  put_program(program_bytes(10));
  EXPECT_EQ(run_self_test("kalVISTOmore"), 1);
  EXPECT_EQ(screen()[0], failure_line(1));
  fake_.reset();
  EXPECT_EQ(run_self_test("ab-ä"), 1);
  EXPECT_EQ(screen()[0], cp437("#######   Checksummendatei AB-ä existiert nicht/zerstört  #######"));
}

TEST_F(SelfTest, ChecksumFileFoundAlongPath) {
  const std::string bytes = program_bytes(5000);
  put_program(bytes);
  fs::create_directory(dir_ / "bin");
  ChecksumValues v = matching(bytes);
  write_bytes(dir_ / "bin" / "KALVISTO.XXX", checksum_file_text(v));
  ScopedEnv path("PATH", (dir_ / "bin").string() + ":" + path_env());
  fake_.reset();
  EXPECT_EQ(run_self_test(), -1);
}

TEST_F(SelfTest, RunningProgramIsTheProgramFile) {
  // Without KALVISTO.EXE in the current directory, parameter 0 (the running
  // binary) is the program file. The host does not let a running program
  // be opened for writing, yet its sum must be read.
  Str own = fake().dos.param(0);
  std::string bytes = read_bytes(fake().dos.host_path(own));
  ASSERT_FALSE(bytes.empty());
  SearchRec r;
  ASSERT_EQ(fake().dos.find_first(own, kAttrAny, r), 0);
  put_checksum({byte_sum(bytes) + kFixedAddend, static_cast<std::int32_t>(bytes.size()), r.utc_time, 0});
  EXPECT_EQ(run_self_test(), -1) << screen()[0];
}

TEST_F(SelfTest, ProgramFileThatIsNoRegularFile) {
  // A FIFO in the program file's place is refused unread: sum 0, no tone.
  ASSERT_EQ(mkfifo((dir_ / "KALVISTO.EXE").c_str(), 0644), 0);
  SearchRec r;
  ASSERT_EQ(fake().dos.find_first("KALVISTO.EXE", kAttrAny, r), 0);
  EXPECT_NE(r.attr & kAttrSystem, 0);
  put_checksum({kFixedAddend + 1, r.size, r.utc_time, 0});
  EXPECT_EQ(run_self_test(), 1);
  EXPECT_EQ(screen()[0], failure_line(2));
  EXPECT_TRUE(fake().speaker.tones.empty());
}

// An installed program file belongs to another user and the running one is
// busy for writing: neither may keep the sum from being read, or every
// real start would report an infection.
TEST_F(SelfTest, ReadOnlyProgramFileIsStillSummed) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
  const std::string bytes = program_bytes(500);
  put_program(bytes);
  ChecksumValues v = matching(bytes);
  fs::permissions(dir_ / "KALVISTO.EXE", fs::perms::owner_read | fs::perms::group_read);
  put_checksum(v);
  EXPECT_EQ(run_self_test(), -1) << screen()[0];
  EXPECT_TRUE(fake().speaker.tones.empty());
}

TEST_F(SelfTest, UnreadableProgramFileFailsTheSum) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may read every file";
  const std::string bytes = program_bytes(500);
  put_program(bytes);
  ChecksumValues v = matching(bytes);
  put_checksum(v);
  fs::permissions(dir_ / "KALVISTO.EXE", fs::perms::none);
  EXPECT_EQ(run_self_test(), 1);
  EXPECT_EQ(screen()[0], failure_line(2));
  EXPECT_FALSE(fake().speaker.tones.empty());  // the close of a file not open
}

TEST_F(SelfTest, SumBufferMustFitTheHeap) {
  const std::string bytes = program_bytes(100);
  fake({"/usr/bin/kalvisto"}, 17000);
  put_program(bytes);
  put_checksum(matching(bytes));
  EXPECT_EQ(run_self_test(), 203);
}

TEST_F(SelfTest, ListSwitchInAnyCaseAndPosition) {
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"/usr/bin/kalvisto", "/LIST"}, 0},
      {{"/usr/bin/kalvisto", "/list"}, 0},
      {{"/usr/bin/kalvisto", "brief.txt", "/List"}, 0},
      {{"/usr/bin/kalvisto", "/lIsT", "brief.txt", "brief.com"}, 0},
      // Anything else goes on to the test, which fails here for want of a
      // checksum file.
      {{"/usr/bin/kalvisto"}, 1},
      {{"/usr/bin/kalvisto", "/LISTE"}, 1},
      {{"/usr/bin/kalvisto", "LIST"}, 1},
      {{"/usr/bin/kalvisto", "-list"}, 1},
      {{"/usr/bin/kalvisto", " /list"}, 1},
  };
  put_program(program_bytes(10));
  for (const auto& c : cases) {
    fake_.reset();
    fake(c.args);
    window_system_startup();  // as the start-up does before the self-test
    fake().machine.con.writeln("Teste auf Virenbefall!");
    std::int32_t free_before = fake().machine.heap.mem_avail();
    EXPECT_EQ(run_self_test(), c.code) << c.args.back();
    if (c.code == 0) {
      // The listing ran (at the end of the script, on the screen) and the
      // screen is back as it was.
      EXPECT_GT(fake().keys.reads_after_end, 0) << c.args.back();
      EXPECT_EQ(screen()[0], "Teste auf Virenbefall!");
      EXPECT_EQ(fake().machine.con.where_y(), 2);
      EXPECT_EQ(fake().machine.heap.mem_avail(), free_before);
    }
  }
}

class FileByteSum : public TempDirTest {};

TEST_F(FileByteSum, SumsAndRefusals) {
  fake();
  for (std::size_t n : {0u, 1u, 255u, 17999u, 18000u, 18001u, 36000u, 65535u, 65536u, 65537u, 131072u, 200001u}) {
    std::string bytes = program_bytes(n);
    write_bytes(dir_ / "DATA.BIN", bytes);
    EXPECT_EQ(file_byte_sum("DATA.BIN"), byte_sum(bytes)) << n;
  }
  write_bytes(dir_ / "FF.BIN", std::string(18000 * 3, '\xFF'));
  EXPECT_EQ(file_byte_sum("FF.BIN"), 3u * 18000 * 255);
  // Refused without being opened, so no failed close sounds the tone.
  fs::create_directory(dir_ / "SUBDIR");
  EXPECT_EQ(file_byte_sum("SUBDIR"), 0u);
  EXPECT_EQ(file_byte_sum("MISSING.BIN"), 0u);
  ASSERT_EQ(mkfifo((dir_ / "PIPE").c_str(), 0644), 0);
  EXPECT_EQ(file_byte_sum("PIPE"), 0u);
  EXPECT_TRUE(fake().speaker.tones.empty());
  EXPECT_EQ(fake().dos.peek_io_result(), 0);
}

// Every way of summing gives the sum of the bytes one by one, for each
// length around the widths they take at a time, from every alignment, and
// where lanes fill up or the 32 bits wrap.
TEST(BlockSum, AgreesWithTheByteByByteSum) {
  using Way = std::uint32_t (*)(const std::uint8_t*, std::size_t);
  std::vector<std::pair<const char*, Way>> ways = {{"block_sum", block_sum},
                                                    {"by_words", block_sum_parts::by_words}};
#if defined(__SSE2__)
  ways.push_back({"by_vectors", block_sum_parts::by_vectors});
#endif
  std::vector<std::uint8_t> mixed(4200);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<std::uint8_t>((i * 7919 + i / 13) & 0xFF);
  const std::vector<std::uint8_t> full(2 * 128 * 8 + 100, 0xFF);  // lanes at their most
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    for (std::size_t at = 0; at < 16; ++at)
      for (std::size_t n = 0; n <= 200; ++n)
        ASSERT_EQ(way(mixed.data() + at, n), block_sum_parts::bytewise(mixed.data() + at, n)) << at << " " << n;
    for (std::size_t n : {1023u, 1024u, 1025u, 2048u, 2148u})
      EXPECT_EQ(way(full.data(), n), 255u * n) << n;
    EXPECT_EQ(way(mixed.data() + 3, 4197), block_sum_parts::bytewise(mixed.data() + 3, 4197));
    const std::uint8_t some[] = {0, 1, 2, 128, 200};
    EXPECT_EQ(way(some, 5), 331u);
  }
  // 17 million bytes of 255 pass 2^32: the sum wraps, as the stored sum does.
  const std::vector<std::uint8_t> big(17'000'000, 0xFF);
  for (const auto& [name, way] : ways)
    EXPECT_EQ(way(big.data(), big.size()), static_cast<std::uint32_t>(255ull * big.size())) << name;
}

}  // namespace
}  // namespace kal::test
