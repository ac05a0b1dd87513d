#include "selftest/infection_report.h"

#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/palette.h"
#include "selftest/virus_table.h"
#include "util/format.h"

namespace kal {

namespace {

struct FailureLine {
  Str prefix, suffix;
};

// Every blank counts: the lines are framed by the "#" runs.
const FailureLine kFailureLines[] = {
    {"#######   Kann Datei ", ".EXE nicht finden!   ######"},
    {"#######   Checksummendatei ", " existiert nicht/zerstört  #######"},
    {"#######   Checksummenfehler in Datei ", ".XXX !   #######"},
    {"#######   Länge der Datei ", ".EXE hat sich geändert   #######"},
    {"#######   Datum der Datei ", ".EXE hat sich verändert!   ######"},
    {"#######   Konnte Datei ", ".XXX nicht öffnen!  ######"},
    {"#######   Meine Overlaydatei ", ".OVR existiert nicht!   ######"},
    {"#######   Länge der Overlaydatei ", ".OVR hat sich geändert!  ######"},
};

constexpr char kSquare = glyph::kSquare;

}  // namespace

Str failure_text(const Str& base_name, std::uint8_t failure_kind) {
  if (failure_kind >= std::size(kFailureLines)) return {};
  const FailureLine& f = kFailureLines[failure_kind];
  Str line = f.prefix + base_name + f.suffix;
  std::size_t from = 0, to = line.size();
  while (from < to && (line[from] == '#' || line[from] == ' ')) ++from;
  while (to > from && (line[to - 1] == '#' || line[to - 1] == ' ')) --to;
  return line.substr(from, to - from);
}

std::vector<Str> suspected_viruses(std::int32_t size_increase) {
  // A program that shrank shows no growth line, but the viruses of about
  // that size are still named. 64 bits keep the absolute value of -2^31.
  std::int64_t a = size_increase < 0 ? -std::int64_t{size_increase} : size_increase;
  std::vector<Str> names;
  for (int i = 0; i < kVirusCount; ++i) {
    std::int64_t size = kVirusSizes[i];
    if (a - 2 < size && size < a + 2) names.push_back(kVirusNames[i]);
  }
  return names;
}

void infection_report(const Str& base_name, std::uint8_t failure_kind,
                      std::int32_t size_increase) {
  Console& con = pc().con;
  // The report sets its attributes directly: it speaks the same on a
  // monochrome screen.
  con.set_colour_text_mode();
  con.set_attr(palette::kReport);
  if (failure_kind < std::size(kFailureLines)) {
    const FailureLine& f = kFailureLines[failure_kind];
    con.writeln(f.prefix + base_name + f.suffix);
  }
  con.writeln();
  con.low_video();
  con.writeln("Es gibt eigentlich nur zwei Möglichkeiten für diese Fehlermeldung");
  con.writeln();
  con.set_attr(palette::kInfectionAdvice);
  con.writeln(Str::of(kSquare) + "    Eine Virus hat das Programm befallen. (hoffentlich nicht!)");
  con.writeln("     Am besten gleich mit einem Virenchecker testen ...");
  if (size_increase > 1)
    con.writeln("     Programm ist um " + format_long(size_increase) + " Bytes größer geworden!");
  con.writeln();
  con.writeln(Str::of(kSquare) + "    Sie haben an der Datei " + base_name +
              " rummanipuliert, deshalb ist die ");
  con.writeln("     Checksumme verändert worden." + Str("\r\n"));
  con.writeln();

  con.set_attr(palette::kReport);
  for (const Str& name : suspected_viruses(size_increase)) {
    con.set_attr(palette::kVirusWarning);
    con.writeln("###### Warnung: Befall wahrscheinlich durch einen " + name + "-Virus! ######");
    con.set_attr(palette::kReport);
  }
  con.writeln();
  con.writeln(Str::of('\a', 2));
  con.restore_normal_attr();
  halt(1);
}

}  // namespace kal
