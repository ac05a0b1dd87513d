// What the documents promise: the exit codes read the same in README, the
// manual, the man page and --help, so do the options in README, the man
// page and --help, and the commands they show work as written (run here
// with the built program in place of the installed one).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;
const fs::path kSource = KALVISTO_SOURCE_DIR;

// Each exit code with the signals its description names.
using CodeTable = std::map<std::string, std::set<std::string>>;

std::set<std::string> signals_in(const std::string& text) {
  static const std::regex kSignal(R"(\b(SEGV|BUS|FPE|ILL|ABRT|INT|TERM|HUP|QUIT)\b)");
  std::set<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), kSignal), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The lines of a block of codes: "<indent><code>  <text>", continued by
// lines indented further, up to the first empty line.
CodeTable indented_table(const std::string& text, const std::string& heading, const std::string& indent) {
  CodeTable t;
  const std::regex row("^" + indent + R"(((\d+)( bis \d+)?)\s{2,}(.*)$)");
  std::vector<std::string> lines = lines_of(text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != heading) ++i;
  std::string code;
  for (++i; i < lines.size(); ++i) {
    std::smatch m;
    if (lines[i].empty() && !t.empty()) break;
    if (std::regex_match(lines[i], m, row)) {
      code = m[1];
      t[code] = signals_in(m[4]);
    } else if (!code.empty()) {
      for (const std::string& s : signals_in(lines[i])) t[code].insert(s);
    }
  }
  return t;
}

// README's list of exit codes: "- `<code>`: <text>", continued by lines
// indented by two blanks, under its heading up to the next one.
CodeTable readme_table() {
  CodeTable t;
  const std::regex row(R"(^- `(\d+( to \d+)?)`: (.*)$)");
  std::vector<std::string> lines = lines_of(TempDir::read_file(kSource / "README.md"));
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != "## Exit codes") ++i;
  std::string code;
  for (++i; i < lines.size() && lines[i].rfind("#", 0) != 0; ++i) {
    std::smatch m;
    if (std::regex_match(lines[i], m, row)) {
      code = std::regex_replace(std::string(m[1]), std::regex(" to "), " bis ");
      t[code] = signals_in(m[3]);
    } else if (!code.empty() && lines[i].rfind("  ", 0) == 0) {
      for (const std::string& sig : signals_in(lines[i])) t[code].insert(sig);
    } else {
      code.clear();
    }
  }
  return t;
}

CodeTable man_table() {
  CodeTable t;
  std::vector<std::string> lines = lines_of(TempDir::read_file(kSource / "man/kalvisto.1.in"));
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != ".SH R\\(:UCKGABEWERT") ++i;
  std::string code;
  for (++i; i < lines.size() && lines[i].rfind(".SH", 0) != 0; ++i) {
    if (lines[i].rfind(".TP", 0) == 0 && i + 1 < lines.size()) {
      code = lines[++i];
      t[code];
    } else if (lines[i].rfind(".PP", 0) == 0) {
      code.clear();
    } else if (!code.empty()) {
      for (const std::string& s : signals_in(lines[i])) t[code].insert(s);
    }
  }
  return t;
}

TEST(Documents, ExitCodesAgreeEverywhere) {
  const CodeTable readme = readme_table();
  ASSERT_EQ(readme.size(), 6u) << "README's list of exit codes";
  EXPECT_EQ(readme.at("3"), (std::set<std::string>{"SEGV", "BUS", "FPE", "ILL", "ABRT"}));
  EXPECT_EQ(readme.at("255"), (std::set<std::string>{"INT", "TERM", "HUP", "QUIT"}));
  EXPECT_EQ(indented_table(TempDir::read_file(kSource / "doc/kalvisto.txt"), "Rückgabewerte:", "    "), readme)
      << "the manual";
  EXPECT_EQ(man_table(), readme) << "the man page";
  TempDir work{false};
  RunResult help = run_binary(kOut / "kalvisto", {"--help"}, {}, work.path, "/usr/bin:/bin");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(indented_table(help.screen, "Rückgabewerte:", "  "), readme) << "--help";
}

// Each option as "o/output", or "/list" for one without a short form.
using OptionSet = std::set<std::string>;

const OptionSet kOptions = {"o/output", "d/directory", "m/margin", "t/text-colour", "s/status-colour", "c/compress",
                            "e/encoding", "n/no-clobber", "q/quiet", "/show", "x/extract", "/list", "/help",
                            "/version"};

// The options named at the start of the lines of a block that row matches,
// from the heading's line to the end (an empty line, or a line starting
// with the stop).
OptionSet options_in(const std::string& text, const std::string& heading, const std::string& stop,
                     const std::regex& row) {
  OptionSet found;
  std::vector<std::string> lines = lines_of(text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != heading) ++i;
  for (++i; i < lines.size(); ++i) {
    if (stop.empty() ? lines[i].empty() : lines[i].rfind(stop, 0) == 0) break;
    // The man page's own escapes: \- is a dash, \fB and the like change the font.
    std::string line = std::regex_replace(lines[i], std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    std::smatch m;
    if (std::regex_search(line, m, row)) found.insert(std::string(m[1]) + "/" + std::string(m[2]));
  }
  return found;
}

TEST(Documents, OptionsAgreeEverywhere) {
  TempDir work{false};
  RunResult help = run_binary(kOut / "kalvisto", {"--help"}, {}, work.path, "/usr/bin:/bin");
  EXPECT_EQ(options_in(help.screen, "Optionen:", "", std::regex(R"(^ +(?:-([a-z]), )?--([a-z][a-z-]*))")), kOptions)
      << "--help";
  EXPECT_EQ(options_in(TempDir::read_file(kSource / "README.md"), "### In scripts: options", "###",
                       std::regex(R"(^- `(?:-([a-z]), )?--([a-z][a-z-]*))")),
            kOptions)
      << "README";
  const std::string man = TempDir::read_file(kSource / "man/kalvisto.1.in");
  EXPECT_EQ(options_in(man, ".SH OPTIONEN", ".SH", std::regex(R"(^\.B[IR]* (?:-([a-z]) ", " )?--([a-z][a-z-]*))")),
            kOptions)
      << "the man page";
  // Its synopsis lists every one of them.
  const std::size_t from = man.find(".SH \\(:UBERSICHT"), to = man.find(".SH", from + 1);
  ASSERT_NE(from, std::string::npos);
  const std::string synopsis = std::regex_replace(man.substr(from, to - from), std::regex(R"(\\-)"), "-");
  for (const std::string& o : kOptions) {
    const std::string spelt = o[0] == '/' ? "--" + o.substr(1) : "-" + o.substr(0, 1);
    EXPECT_TRUE(std::regex_search(synopsis, std::regex("[ \\[]" + spelt + "[\\n \\]\\\\]"))) << spelt;
  }
}

// A command of the documents, run by bash in a folder with a text, with
// the built program first on PATH.
struct Shown {
  std::string command;  // as README or the manual writes it
  int code;
};

ProcessResult run_shown(const std::string& command, const TempDir& work) {
  std::string line = std::regex_replace(command, std::regex("scripts/kalvisto"), "kalvisto");
  ProcessRun run;
  run.program = "/bin/bash";
  run.args = {"-c", line};
  run.cwd = work.path;
  std::string path = kOut.string() + ":" + (kOut.parent_path() / "tools/checksum_maker").string() + ":/usr/bin:/bin";
  run.env = {"PATH=" + path, "TERM=dumb", "HOME=" + work.path.string(), "LANG=C.UTF-8"};
  return run_process(run);
}

bool documented(const std::string& command) {
  const std::string readme = TempDir::read_file(kSource / "README.md");
  const std::string manual = TempDir::read_file(kSource / "doc/kalvisto.txt");
  return readme.find(command) != std::string::npos || manual.find(command) != std::string::npos;
}

TEST(Documents, CommandsWorkAsWritten) {
  TempDir work{false};
  work.write("brief.txt", "Sehr geehrte Damen und Herren,\nGrüße aus Köln.\n");
  fs::copy_file(kSource / "README.md", work / "README.md");
  const Shown shown[] = {
      {"printf '\\r\\r\\rJJ' | scripts/kalvisto brief.txt brief.com", 0},
      {"printf '\\r\\r\\rJJ' | kalvisto brief.txt brief.com", 0},  // again: the target now exists
      {"kalvisto /LIST > viren.txt", 0},
      {"kalvisto --help", 0},
      {"kalvisto --version", 0},
      {"mkdir pager", 0},
      {"kalvisto -q -d pager *.txt", 0},
      {"kalvisto -m 0 -t gelb/blau -o brief.com brief.txt", 0},
      {"kalvisto -o - - < brief.txt > BRIEF.COM", 0},
      // With no terminal the pager takes the end of its input as Esc.
      {"kalvisto --show BRIEF.COM", 0},
      {"kalvisto -x BRIEF.COM > brief-wieder.txt", 0},
      {"kalvisto -m 0 -o brief2.com brief-wieder.txt", 0},
  };
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.command);
    EXPECT_TRUE(documented(s.command)) << "no longer in README or the manual";
    ProcessResult r = run_shown(s.command, work);
    EXPECT_EQ(r.code, s.code) << r.output;
  }
  EXPECT_TRUE(work.exists("BRIEF.COM"));
  EXPECT_TRUE(work.exists("pager/BRIEF.COM"));
  // The command and the dialogue's first run gave the same pager file.
  EXPECT_EQ(work.read("pager/BRIEF.COM"), work.read("BRIEF.COM"));
  // The text given back converts, with margin 0, into the same pager file.
  EXPECT_EQ(work.read("BRIEF2.COM"), work.read("BRIEF.COM"));
  EXPECT_EQ(work.read("brief-wieder.txt"), " Sehr geehrte Damen und Herren,\n Grüße aus Köln.\n");
  // The listing saved whole: its last entry is there.
  const std::string listing = work.read("viren.txt");
  EXPECT_NE(listing.find("TOTAL: 177 viruses!"), std::string::npos) << listing.substr(0, 400);
}

TEST(Documents, TheChecksumFileIsMadeAnewAsTheManualSays) {
  TempDir work{false};
  for (const char* f : {"kalvisto", "kalvisto.ovl", "kalvisto.doc", "comtoexe.exe", "lzexe.exe"})
    fs::copy_file(kOut / f, work / f);  // a new date: the self-test fails
  fs::copy_file(kOut / "KALVISTO.XXX", work / "KALVISTO.XXX");
  work.write("x.txt", "eine Zeile\n");
  ProcessRun run;
  run.program = work / "kalvisto";
  run.args = {"x.txt", "x.com"};
  run.cwd = work.path;
  run.env = {"PATH=/usr/bin:/bin", "TERM=dumb", "HOME=" + work.path.string()};
  run.input = "\r\r\rN";
  ProcessResult before = run_process(run);
  EXPECT_EQ(before.code, 1) << "a copy with a new date must fail the self-test\n" << before.output;
  const std::string command = "mkchecksum kalvisto KALVISTO.XXX";
  EXPECT_TRUE(documented(command));
  EXPECT_EQ(run_shown(command, work).code, 0);
  ProcessResult after = run_process(run);
  EXPECT_EQ(after.code, 0) << after.output;
}

}  // namespace
}  // namespace kal::test
