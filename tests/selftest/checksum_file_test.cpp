#include "selftest/checksum_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "selftest_fixture.h"

namespace kal::test {
namespace {

TEST(ChecksumLine, Conversion) {
  const struct {
    std::string line;
    std::int32_t value;
  } cases[] = {
      {"42", 42},
      {"   42", 42},
      {"+42", 42},
      {"-42", -42},
      {"  -42", -42},
      {"$2A", 42},
      {"$2a", 42},
      {"-$2A", -42},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"$00000000FF", 255},
      // Malformed lines read as 0, never as an error.
      {"42 ", 0},
      {"4 2", 0},
      {"42\t", 0},
      {"\t42", 0},
      {"", 0},
      {"   ", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"- 42", 0},
      {"$2G", 0},
      {"0x2A", 0},
      {"2147483648", 0},
      {"99999999999", 0},
      {"$100000000", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(checksum_line_value(Str(c.line)), c.value) << '"' << c.line << '"';
}

TEST(ChecksumLine, EveryPatternTheMakerWritesReadsBack) {
  for (std::uint32_t bits : {0u, 1u, 10u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu,
                             kFixedAddend, 0xDEADBEEFu}) {
    std::string line = checksum_line(bits);
    EXPECT_EQ(static_cast<std::uint32_t>(checksum_line_value(Str(line))), bits) << line;
  }
}

TEST(ChecksumFileText, FourDosLines) {
  ChecksumValues v{0xFFFFFFFEu, 123456, 0x5AB16DAFu, 0};
  EXPECT_EQ(checksum_file_text(v), "-2\r\n123456\r\n1521577391\r\n0\r\n");
}

TEST(DosStamp, Packing) {
  // 17 May 2024 13:45:31: seconds are kept in 2-second steps.
  EXPECT_EQ(pack_dos_stamp(2024, 5, 17, 13, 45, 31),
            ((44u * 512 + 5 * 32 + 17) << 16) | (13u * 2048 + 45 * 32 + 15));
  EXPECT_EQ(pack_dos_stamp(1980, 1, 1, 0, 0, 0), (1u * 32 + 1) << 16);
  EXPECT_EQ(pack_dos_stamp(2107, 12, 31, 23, 59, 59), 0xFF9FBF7Du);

  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 4;
  tm.tm_mday = 17;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 31;
  tm.tm_isdst = -1;
  EXPECT_EQ(dos_stamp_of(std::mktime(&tm)), pack_dos_stamp(2024, 5, 17, 13, 45, 31));
  EXPECT_EQ(dos_stamp_of(0), pack_dos_stamp(1980, 1, 1, 0, 0, 0));
}

TEST(DosStamp, UniversalTimeIsTheSameInEveryZone) {
  const std::time_t summer = 1719835200;  // 1 July 2024, 12:00 UTC
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
    ScopedEnv tz("TZ", zone);
    tzset();
    EXPECT_EQ(dos_stamp_of(summer, StampZone::universal), pack_dos_stamp(2024, 7, 1, 12, 0, 0)) << zone;
  }
  {
    ScopedEnv tz("TZ", "Europe/Berlin");
    tzset();
    EXPECT_EQ(dos_stamp_of(summer), pack_dos_stamp(2024, 7, 1, 14, 0, 0)) << "local time, summer time";
  }
  tzset();  // the zone of the other tests again
}

class ChecksumFileRead : public TempDirTest {};

TEST_F(ChecksumFileRead, LinesOfTheFile) {
  const std::string long_line = std::string(254, ' ') + "7" + std::string(100, 'x');
  const struct {
    std::string text;
    ChecksumValues expected;
  } cases[] = {
      {"1\r\n2\r\n3\r\n4\r\n", {1, 2, 3, 4}},
      {"", {0, 0, 0, 0}},
      {"5\r\n", {5, 0, 0, 0}},
      {"5\r\n6", {5, 6, 0, 0}},
      {"1\r\n2\r\n3\r\n4\r\n99\r\n98\r\n", {1, 2, 3, 4}},
      {"-1\r\n$7FFFFFFF\r\nx\r\n  11\r\n", {0xFFFFFFFFu, 0x7FFFFFFF, 0, 11}},
      {"\r\n\r\n3\r\n\r\n", {0, 0, 3, 0}},
      // Only the first 255 characters of a line count; the rest is skipped.
      {long_line + "\r\n2\r\n3\r\n4\r\n", {7, 2, 3, 4}},
      // A Ctrl-Z ends a DOS text file.
      {"1\r\n2\r\n\x1A" "3\r\n4\r\n", {1, 2, 0, 0}},
  };
  fake();
  for (const auto& c : cases) {
    write_bytes(dir_ / "KALVISTO.XXX", c.text);
    ChecksumValues v{9, 9, 9, 9};
    ASSERT_TRUE(read_checksum_file("KALVISTO.XXX", v));
    EXPECT_EQ(v.sum, c.expected.sum) << c.text;
    EXPECT_EQ(v.length, c.expected.length) << c.text;
    EXPECT_EQ(v.stamp, c.expected.stamp) << c.text;
    EXPECT_EQ(v.overlay_length, c.expected.overlay_length) << c.text;
    EXPECT_EQ(fake().dos.peek_io_result(), 0);
  }
  // No read failed, so no operator error box was shown.
  EXPECT_EQ(fake().clock.now_ms(), 0u);
}

TEST_F(ChecksumFileRead, WhatDoesNotOpen) {
  fake();
  ChecksumValues v;
  EXPECT_FALSE(read_checksum_file("KALVISTO.XXX", v));  // missing
  fs::create_directory(dir_ / "KALVISTO.XXX");
  EXPECT_FALSE(read_checksum_file("KALVISTO.XXX", v));  // a directory
  fs::remove(dir_ / "KALVISTO.XXX");
  // A FIFO would block the start-up; it is refused like a file that does
  // not open.
  ASSERT_EQ(mkfifo((dir_ / "KALVISTO.XXX").c_str(), 0644), 0);
  EXPECT_FALSE(read_checksum_file("KALVISTO.XXX", v));
  EXPECT_EQ(fake().dos.peek_io_result(), 0);
}

}  // namespace
}  // namespace kal::test

namespace kal::test {
namespace {

// The maker packs the stamp from the host time itself; the self-test gets
// it from the directory search. Both must agree for every time of day.
TEST_F(ChecksumFileRead, MakerStampMatchesTheDirectorySearch) {
  fake();
  write_bytes(dir_ / "PROG.BIN", "x");
  std::tm tm{};
  tm.tm_isdst = -1;
  const int times[][6] = {
      {2024, 5, 17, 13, 45, 31}, {1999, 12, 31, 23, 59, 59}, {1980, 1, 1, 0, 0, 0},
      {2038, 2, 28, 4, 5, 6},    {2107, 12, 31, 23, 59, 58}, {1975, 6, 1, 12, 0, 0},
  };
  for (const auto& t : times) {
    tm = {};
    tm.tm_year = t[0] - 1900;
    tm.tm_mon = t[1] - 1;
    tm.tm_mday = t[2];
    tm.tm_hour = t[3];
    tm.tm_min = t[4];
    tm.tm_sec = t[5];
    tm.tm_isdst = -1;
    std::time_t when = std::mktime(&tm);
    fs::last_write_time(dir_ / "PROG.BIN",
                        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
    SearchRec r;
    ASSERT_EQ(fake().dos.find_first("PROG.BIN", kAttrAny, r), 0);
    EXPECT_EQ(r.time, dos_stamp_of(when)) << t[0] << "-" << t[1] << "-" << t[2];
    EXPECT_EQ(r.utc_time, dos_stamp_of(when, StampZone::universal)) << t[0] << "-" << t[1] << "-" << t[2];
  }
}

}  // namespace
}  // namespace kal::test
