#include "selftest/infection_report.h"

#include <gtest/gtest.h>

#include "selftest/virus_table.h"
#include "selftest_fixture.h"

namespace kal::test {
namespace {

// The report's screen: rows without trailing blanks, and the rows that warn.
struct Report {
  int code;
  std::vector<std::string> rows;
  std::vector<std::string> warned;  // virus names, in screen order
  int bells;
};

Report report(std::uint8_t kind, std::int32_t increase, const Str& base = "KALVISTO") {
  FakePc f;
  int code = f.run([&] { infection_report(base, kind, increase); });
  Report r{code, {}, {}, f.speaker.bells};
  const std::string head = "###### Warnung: Befall wahrscheinlich durch einen ";
  const std::string tail = "-Virus! ######";
  for (int y = 1; y <= Console::kRows; ++y) {
    std::string row = trimmed(f.row(y));
    r.rows.push_back(row);
    if (row.rfind(head, 0) == 0 && row.size() > head.size() + tail.size() &&
        row.compare(row.size() - tail.size(), tail.size(), tail) == 0) {
      r.warned.push_back(row.substr(head.size(), row.size() - head.size() - tail.size()));
      EXPECT_EQ(f.machine.con.cell(0, y - 1).attr, 143) << row;
    }
  }
  EXPECT_EQ(f.machine.con.attr(), f.machine.con.normal_attr());
  return r;
}

TEST(InfectionReport, FailureLineOfEachKind) {
  const struct {
    std::uint8_t kind;
    Str line;
  } cases[] = {
      {0, "#######   Kann Datei KALVISTO.EXE nicht finden!   ######"},
      {1, "#######   Checksummendatei KALVISTO existiert nicht/zerstört  #######"},
      {2, "#######   Checksummenfehler in Datei KALVISTO.XXX !   #######"},
      {3, "#######   Länge der Datei KALVISTO.EXE hat sich geändert   #######"},
      {4, "#######   Datum der Datei KALVISTO.EXE hat sich verändert!   ######"},
      {5, "#######   Konnte Datei KALVISTO.XXX nicht öffnen!  ######"},
      {6, "#######   Meine Overlaydatei KALVISTO.OVR existiert nicht!   ######"},
      {7, "#######   Länge der Overlaydatei KALVISTO.OVR hat sich geändert!  ######"},
  };
  for (const auto& c : cases) {
    Report r = report(c.kind, 0);
    EXPECT_EQ(r.code, 1) << int(c.kind);
    EXPECT_EQ(r.rows[0], cp437(c.line)) << int(c.kind);
  }
}

TEST(InfectionReport, WholeScreenWithGrowth) {
  FakePc f;
  EXPECT_EQ(f.run([] { infection_report("KALVISTO", 3, 1539); }), 1);
  const Str expected[] = {
      "#######   Länge der Datei KALVISTO.EXE hat sich geändert   #######",
      "",
      "Es gibt eigentlich nur zwei Möglichkeiten für diese Fehlermeldung",
      "",
      "■    Eine Virus hat das Programm befallen. (hoffentlich nicht!)",
      "     Am besten gleich mit einem Virenchecker testen ...",
      "     Programm ist um 1.539 Bytes größer geworden!",
      "",
      "■    Sie haben an der Datei KALVISTO rummanipuliert, deshalb ist die",
      "     Checksumme verändert worden.",
      "",
      "",
      "###### Warnung: Befall wahrscheinlich durch einen XA1 Christmas-Virus! ######",
      "",
      "",
  };
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(trimmed(f.row(static_cast<int>(i) + 1)), cp437(expected[i])) << "row " << i + 1;
  // The blank the report leaves after "die" is part of the text.
  const std::string sie = cp437("■    Sie haben an der Datei KALVISTO rummanipuliert, deshalb ist die ");
  EXPECT_EQ(f.row(9).substr(0, sie.size()), sie);
  // Attributes: white, then dim, then light magenta, then the blinking warning.
  EXPECT_EQ(f.machine.con.cell(0, 0).attr, 15);
  EXPECT_EQ(f.machine.con.cell(0, 2).attr, 7);
  EXPECT_EQ(f.machine.con.cell(0, 4).attr, 13);
  EXPECT_EQ(f.machine.con.cell(5, 6).attr, 13);
  EXPECT_EQ(f.machine.con.cell(0, 12).attr, 143);
  EXPECT_EQ(f.speaker.bells, 2);
  // The cursor stands below the bell line.
  EXPECT_EQ(f.machine.con.where_y(), 16);
}

TEST(InfectionReport, ViewsOfTheSizeIncrease) {
  const std::string growth_head = cp437("     Programm ist um ");
  const struct {
    std::int32_t increase;
    const char* growth;  // nullptr: no growth line
    std::vector<std::string> viruses;
  } cases[] = {
      {512, "512", {"512", "Friday the 13th", "Aids v2", "Polimer", "Polish-2"}},
      {1024, "1.024", {"V1024", "Nomenclature", "Lozinsky", "Best Wish"}},
      {-648, nullptr, {"Wien/Lisbon"}},
      {0, nullptr, {}},
      {1, nullptr, {}},
      {2, "  2", {}},
      {101, "101", {"101"}},
      {100, "100", {"101"}},   // within one byte below
      {102, "102", {"101"}},   // within one byte above
      {99, " 99", {}},
      {9217, "9.217", {"Whale"}},
      {-2147483647 - 1, nullptr, {}},
      {2147483647, "2.147.483.647", {}},
  };
  for (const auto& c : cases) {
    Report r = report(3, c.increase);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.warned, c.viruses) << c.increase;
    std::string growth;
    for (const auto& row : r.rows)
      if (row.rfind(growth_head, 0) == 0) growth = row;
    if (c.growth)
      EXPECT_EQ(growth, growth_head + c.growth + cp437(" Bytes größer geworden!")) << c.increase;
    else
      EXPECT_EQ(growth, "") << c.increase;
  }
}

TEST(InfectionReport, UnknownKindWritesNoFailureLine) {
  for (std::uint8_t kind : {8, 9, 255}) {
    Report r = report(kind, 512);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.rows[0], "");
    EXPECT_EQ(r.rows[1], cp437("Es gibt eigentlich nur zwei Möglichkeiten für diese Fehlermeldung"));
    EXPECT_EQ(r.warned.size(), 5u);
    EXPECT_EQ(r.bells, 2);
  }
}

TEST(InfectionReport, LongBaseNameKeeps255Characters) {
  Str base = Str::of('A', 250);
  Report r = report(0, 0, base);
  // Prefix (21) + 250 base characters fill the string; the suffix is lost
  // beyond 255 characters, and the line wraps on the 80-column screen.
  std::string all = r.rows[0] + r.rows[1] + r.rows[2] + r.rows[3];
  EXPECT_EQ(all, "#######   Kann Datei " + std::string(234, 'A'));
}

TEST(VirusTable, EntriesAndOrder) {
  EXPECT_EQ(kVirusCount, 177);
  EXPECT_EQ(kVirusNames.front().str(), "XA1 Christmas");
  EXPECT_EQ(kVirusSizes.front(), 1539);
  EXPECT_EQ(kVirusNames.back().str(), "Lazy");
  EXPECT_EQ(kVirusSizes.back(), 720);
  EXPECT_EQ(kVirusNames[107].str(), "Whale");
  EXPECT_EQ(kVirusSizes[107], 9216);
  std::size_t longest = 0;
  for (const Str& n : kVirusNames) longest = std::max(longest, n.size());
  EXPECT_EQ(longest, 19u);
  std::uint16_t smallest = *std::min_element(kVirusSizes.begin(), kVirusSizes.end());
  EXPECT_EQ(smallest, 101);
}

}  // namespace
}  // namespace kal::test
