// The command line: argv in, what the run is to do out, or the one line of
// a usage error. The options in the GNU manner and what makes a command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/colour_names.h"
#include "app/command_line.h"

namespace kal::test {
namespace {

using Kind = CommandLine::Kind;
using Args = std::vector<std::string>;

// Puts the program name in front, as argv does, so that the tables hold just what a user types
// after it. The list is taken by value, so the insertion leaves the caller's table as it was.
CommandLine parse(Args args) {
  args.insert(args.begin(), "kalvisto");
  return parse_command_line(args);
}

// The options decide the kind, not the number of file names: three names without an option still
// open the dialogue, while -q, -o, -m or another option of a conversion makes a command. "/?" asks
// for help when it stands alone; with "x" behind it both are operands of the dialogue.
TEST(CommandLine, WhatTheRunIs) {
  struct Case {
    Args args;
    Kind kind;
    Args operands;
  } cases[] = {
      {{}, Kind::dialogue, {}},
      {{"brief.txt", "brief"}, Kind::dialogue, {"brief.txt", "brief"}},
      {{"a", "b", "c"}, Kind::dialogue, {"a", "b", "c"}},
      {{"/LIST"}, Kind::dialogue, {"/LIST"}},  // the self-test finds it among the parameters
      {{"-e", "latin1", "brief.txt"}, Kind::dialogue, {"brief.txt"}},  // -e alone asks as before
      {{"--", "-q", "--help"}, Kind::dialogue, {"-q", "--help"}},      // file names after --
      {{"./--help"}, Kind::dialogue, {"./--help"}},
      {{"-q", "a.txt", "b.txt"}, Kind::command, {"a.txt", "b.txt"}},
      {{"a.txt", "-q", "b.txt"}, Kind::command, {"a.txt", "b.txt"}},  // options anywhere, order kept
      {{"-o", "x.com", "-"}, Kind::command, {"-"}},                   // "-" is stdin
      {{"-o-", "-"}, Kind::command, {"-"}},
      {{"-m", "3", "a.txt"}, Kind::command, {"a.txt"}},
      {{"-t", "15", "a.txt"}, Kind::command, {"a.txt"}},
      {{"-s", "15", "a.txt"}, Kind::command, {"a.txt"}},
      {{"-c", "a.txt"}, Kind::command, {"a.txt"}},
      {{"-n", "a.txt"}, Kind::command, {"a.txt"}},
      {{"-d", ".", "a.txt"}, Kind::command, {"a.txt"}},
      {{"--list"}, Kind::list, {}},
      {{"--show", "BRIEF.COM"}, Kind::show, {"BRIEF.COM"}},
      {{"--show=BRIEF.COM"}, Kind::show, {"BRIEF.COM"}},
      {{"-x", "BRIEF.COM"}, Kind::extract, {"BRIEF.COM"}},
      {{"-xBRIEF.COM"}, Kind::extract, {"BRIEF.COM"}},
      {{"--extract", "-"}, Kind::extract, {"-"}},  // a file named "-", not stdin
      {{"--help"}, Kind::help, {}},
      {{"-q", "a.txt", "--help"}, Kind::help, {"a.txt"}},  // --help anywhere answers
      {{"/?"}, Kind::help, {}},
      {{"--version"}, Kind::version, {}},
      {{"--ver"}, Kind::version, {}},  // a long name cut to a unique start
      {{"/?", "x"}, Kind::dialogue, {"/?", "x"}},
  };
  // The arguments are joined again as the label of a failure, since several cases differ by a
  // single word.
  for (const Case& c : cases) {
    const CommandLine l = parse(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    // The parser's own error text goes into the message: where a case ends as a usage error
    // against expectation, it tells why.
    EXPECT_EQ(l.kind, c.kind) << shown << ": " << l.error;
    EXPECT_EQ(l.operands, c.operands) << shown;
  }
}

// Five spellings of the same two options must give the same result: value apart or joined, short
// name or long, with "=" or without, and long names cut short, such as --mar for --margin.
TEST(CommandLine, ValuesInEveryForm) {
  const Args forms[] = {
      {"-o", "x.com", "-m", "7"},
      {"-ox.com", "-m7"},
      {"--output=x.com", "--margin=7"},
      {"--output", "x.com", "--margin", "7"},
      {"--out=x.com", "--mar", "7"},
  };
  // The copy takes a source file at its end, because options without one are refused with "keine
  // Quelldatei angegeben" and the values could not be looked at.
  for (Args args : forms) {
    args.push_back("a.txt");
    const CommandLine l = parse(args);
    // ASSERT leaves the test here, since after a usage error the three checks of the values would
    // say nothing new.
    ASSERT_EQ(l.kind, Kind::command) << args[0] << ": " << l.error;
    EXPECT_TRUE(l.has_output) << args[0];
    EXPECT_EQ(l.output, "x.com") << args[0];
    EXPECT_EQ(l.margin, 7) << args[0];
  }

  // Short options that take no value may share one hyphen: -qcn stands for -q -c -n.
  const CommandLine joined = parse({"-qcn", "a.txt"});
  EXPECT_TRUE(joined.quiet && joined.compress && joined.no_clobber);
  const CommandLine spelt = parse({"--quiet", "--compress", "--no-clobber", "--encoding=utf-16", "a.txt"});
  EXPECT_TRUE(spelt.quiet && spelt.compress && spelt.no_clobber);
  // The flag tells an encoding that was named from one left to the program; the parse with -q
  // alone checks the other side of it.
  EXPECT_TRUE(spelt.encoding.given);
  EXPECT_EQ(spelt.encoding.kind, Encoding::utf16);
  EXPECT_FALSE(parse({"-q", "a.txt"}).encoding.given);
  // "-o -" takes "-" as the value: stdout.
  EXPECT_EQ(parse({"-o", "-", "-"}).output, "-");
  // The last of a repeated option counts.
  EXPECT_EQ(parse({"-m", "2", "-m", "20", "a.txt"}).margin, 20);
}

// Just -q is given, which turns the run into a command without touching a value, so the fields
// show what they hold when no option sets them. Text attribute 15 is 0Fh, white on black; status
// attribute 112 is 70h, black on light grey.
TEST(CommandLine, DefaultsOfACommand) {
  const CommandLine l = parse({"-q", "a.txt"});
  EXPECT_EQ(l.margin, 1);
  EXPECT_EQ(l.text_attr, 15);
  EXPECT_EQ(l.status_attr, 112);
  EXPECT_FALSE(l.has_output);
  EXPECT_EQ(l.directory, "");
  EXPECT_FALSE(l.compress || l.no_clobber);
}

// The table holds the middle of the message; the program name and the hint at --help are added
// where it is compared. A missing value is reported under the option as typed, so --dir stays
// --dir, but a bad value under the full long name: -m 21 complains about --margin. In a group such
// as -zq only the unknown letter is named. "-1" after -m is taken as its value, not as an option,
// and fails by the range 0 to 20.
TEST(CommandLine, UsageErrorsAreOneLineNamingHelp) {
  struct Case {
    Args args;
    std::string error;
  } cases[] = {
      {{"-z"}, "unbekannte Option -z"},
      {{"-qz", "a.txt"}, "unbekannte Option -z"},
      {{"--quiet", "-zq", "a.txt"}, "unbekannte Option -z"},
      {{"-h"}, "unbekannte Option -h"},
      {{"--frobnicate=3"}, "unbekannte Option --frobnicate"},
      {{"--help=3"}, "Option --help nimmt keinen Wert"},
      {{"--quiet=ja", "a.txt"}, "Option --quiet nimmt keinen Wert"},
      {{"a.txt", "-o"}, "Option -o braucht einen Wert"},
      {{"a.txt", "-qo"}, "Option -o braucht einen Wert"},
      {{"a.txt", "--output"}, "Option --output braucht einen Wert"},
      {{"a.txt", "--dir"}, "Option --dir braucht einen Wert"},
      {{"-m", "21", "a.txt"}, "ungültiger Rand \"21\" für --margin (0 bis 20)"},
      {{"-m", "-1", "a.txt"}, "ungültiger Rand \"-1\" für --margin (0 bis 20)"},
      {{"-m", "3x", "a.txt"}, "ungültiger Rand \"3x\" für --margin (0 bis 20)"},
      {{"-m", "", "a.txt"}, "ungültiger Rand \"\" für --margin (0 bis 20)"},
      {{"-t", "lila/hellblaux", "a.txt"}, "ungültige Farbe \"lila/hellblaux\" für --text-colour"},
      {{"--status-colour=256", "a.txt"}, "ungültige Farbe \"256\" für --status-colour"},
      {{"-o", "", "a.txt"}, "leerer Name für --output"},
      {{"-d", "", "a.txt"}, "leerer Name für --directory"},
      {{"-q"}, "keine Quelldatei angegeben"},
      {{"-o", "x.com", "a.txt", "b.txt"}, "--output nimmt nur eine Quelldatei; für mehrere --directory ORDNER"},
      {{"-o", "x.com", "-d", "out", "a.txt"}, "--output und --directory schließen einander aus"},
      {{"-"}, "die Standardeingabe (-) braucht --output ZIEL"},
      {{"-d", "out", "-"}, "die Standardeingabe (-) braucht --output ZIEL"},
      {{"--list", "-q"}, "--list steht allein"},
      {{"--list", "brief.txt"}, "--list steht allein"},
      {{"-x"}, "-x erwartet genau eine Pager-Datei"},
      {{"--show"}, "--show erwartet genau eine Pager-Datei"},
      {{"-x", "a.com", "b.com"}, "-x erwartet genau eine Pager-Datei"},
      {{"--extract=a.com", "--show", "b.com"}, "--show erwartet genau eine Pager-Datei"},
      {{"--show", "a.com", "-q"}, "--show erwartet genau eine Pager-Datei"},
      {{"-q", "--extract", "a.com"}, "--extract erwartet genau eine Pager-Datei"},
      {{"--show="}, "--show erwartet genau eine Pager-Datei"},
  };
  for (const Case& c : cases) {
    const CommandLine l = parse(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    EXPECT_EQ(l.kind, Kind::usage_error) << shown;
    // The comparison is of the whole text, so a message that lost its frame or gained a second
    // line fails too.
    EXPECT_EQ(l.error, "kalvisto: " + c.error + " (mehr mit kalvisto --help)") << shown;
  }
  // An encoding nobody knows says so in the words of the text's reader.
  const CommandLine unknown = parse({"-q", "-e", "klingonisch", "a.txt"});
  // This message has another frame, without the hint at --help, and therefore stands outside the
  // table.
  EXPECT_EQ(unknown.kind, Kind::usage_error);
  EXPECT_EQ(unknown.error, "kalvisto: klingonisch: unbekannte Kodierung");
}

// An attribute byte is background times 16 plus foreground, written foreground first: "gelb/blau"
// is 14 on 1, so 1 * 16 + 14 = 1Eh. A number alone is the whole byte, up to 255, while in a pair
// each side ends at 15, which is why "16/0" is refused and "15/15" gives FFh.
TEST(ColourNames, AttributeBytes) {
  struct Case {
    const char* text;
    int attr;  // -1: no colour
  } cases[] = {
      {"0", 0x00},
      {"255", 0xFF},
      {"30", 0x1E},
      {"0x1E", 0x1E},
      {"0x1e", 0x1E},
      {"0XFF", 0xFF},
      {"256", -1},
      {"0x100", -1},
      {"0x", -1},
      {"-1", -1},
      {"", -1},
      {"gelb/blau", 0x1E},
      {"yellow/blue", 0x1E},
      {"GELB/Blau", 0x1E},
      {"weiß/schwarz", 0x0F},
      {"weiss/black", 0x0F},
      {"WEISS/BLACK", 0x0F},
      {"schwarz/hellgrau", 0x70},
      {"black/lightgray", 0x70},
      {"black/lightgrey", 0x70},
      {"grün/rot", 0x42},
      {"GRÜN/ROT", 0x42},
      {"gruen/red", 0x42},
      {"türkis/lila", 0x53},
      {"tuerkis/magenta", 0x53},
      {"braun/cyan", 0x36},
      {"dunkelgrau/braun", 0x68},
      {"hellblau/blau", 0x19},
      {"hellgrün/schwarz", 0x0A},
      {"helltürkis/schwarz", 0x0B},
      {"HELLTÜRKIS/schwarz", 0x0B},
      {"hellrot/schwarz", 0x0C},
      {"helllila/schwarz", 0x0D},
      {"lightmagenta/black", 0x0D},
      {"14/1", 0x1E},
      {"gelb/1", 0x1E},
      {"gelb/hellblau", 0x9E},   // a bright background blinks
      {"weiß/weiß", 0xFF},
      {"15/15", 0xFF},
      {"gelb", 0x0E},            // a name alone stands on black
      {"16/0", -1},
      {"gelb/16", -1},
      {"gelb/", -1},
      {"/blau", -1},
      {"gelb/blau/rot", -1},
      {"orange/blau", -1},
      {"grn/blau", -1},
  };
  for (const Case& c : cases) {
    auto v = parse_colour(c.text);
    // Refusal has to be an empty result and not some byte, because 0 is a valid attribute: "0"
    // must come back as a value.
    if (c.attr < 0) {
      EXPECT_FALSE(v.has_value()) << c.text << " gave " << int(v.value_or(0));
    } else {
      // ASSERT guards the next line, as an empty optional must not be dereferenced.
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(*v, c.attr) << c.text;
    }
  }
}

}  // namespace
}  // namespace kal::test
