#include "util/format.h"

#include <gtest/gtest.h>

namespace kal {
namespace {

struct LongCase {
  std::int32_t value;
  const char* text;
};

TEST(FormatLong, ThousandsFormat) {
  const LongCase cases[] = {
      {0, "  0"},          {7, "  7"},          {42, " 42"},
      {-5, " -5"},         {-1, " -1"},         {999, "999"},
      {1000, "1.000"},     {4000, "4.000"},     {18000, "18.000"},
      {21234, "21.234"},   {65535, "65.535"},   {100000, "100.000"},
      {1000000, "1.000.000"}, {-1000, "-1000"}, {-4000, "-4000"},
      {2147483647, "2.147.483.647"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_long(c.value).str(), c.text) << c.value;
}

TEST(FormatInt, SixteenBitEnds) {
  EXPECT_EQ(format_int(1000).str(), "1.000");
  EXPECT_EQ(format_int(32767).str(), "32.767");
  EXPECT_EQ(format_int(-32768).str(), "-32768");
}

TEST(HexDigits, FixedWidth) {
  EXPECT_EQ(hex_digits(15, 2).str(), "0F");
  EXPECT_EQ(hex_digits(112, 2).str(), "70");
  EXPECT_EQ(hex_digits(255, 2).str(), "FF");
  EXPECT_EQ(hex_digits(300, 2).str(), "2C");
  EXPECT_EQ(hex_digits(0, 4).str(), "0000");
  EXPECT_EQ(hex_digits(0xDEADBEEF, 10).str(), "00DEADBEEF");
  EXPECT_EQ(hex_digits(5, 0).str(), "");
}

TEST(Blanks, RemoveAlignPad) {
  EXPECT_EQ(remove_blanks(Str("  1")).str(), "1");
  EXPECT_EQ(remove_blanks(Str(" a b ")).str(), "ab");
  EXPECT_EQ(remove_leading_blanks(Str("   x y ")).str(), "x y ");
  EXPECT_EQ(remove_leading_blanks(Str("    ")).str(), "");
  EXPECT_EQ(right_align(Str("12.345"), 9).str(), "   12.345");
  EXPECT_EQ(right_align(Str("1234567890"), 9).str(), "123456789");
  EXPECT_EQ(pad_right(Str("ABCDE"), 12).str(), "ABCDE       ");
  EXPECT_EQ(pad_right(Str("ABCDEFGHIJKLM"), 12).str(), "ABCDEFGHIJKLM");
}

TEST(Upcase, GermanUmlautsOnly) {
  Str s = "größe äöü éàß";
  EXPECT_EQ(upcase(s), Str("GRÖßE ÄÖÜ éàß"));
  EXPECT_EQ(ascii_upcase(s), Str("GRößE äöü éàß"));
}

TEST(ParseNumber, Forms) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"42", 42},       {"  42", 42},   {"-42", -42},  {"+42", 42},
      {"$2A", 42},      {"$2a", 42},    {"-$10", -16}, {"42 ", std::nullopt},
      {"4 2", std::nullopt}, {"", std::nullopt}, {"$", std::nullopt}, {"-", std::nullopt},
      {"x", std::nullopt},   {"2147483647", 2147483647}, {"2147483648", std::nullopt},
      {"$FFFFFFFF", -1},     {"$100000000", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_number(Str(std::string_view(c.text))), c.value) << c.text;
  EXPECT_EQ(parse_number(Str("$80000014"), false), std::nullopt);
}

}  // namespace
}  // namespace kal
