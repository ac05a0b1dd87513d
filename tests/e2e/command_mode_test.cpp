// The built program as a command in a script: each option, each error on
// stderr with stdout empty, stdin and stdout, several sources with one
// failing, no terminal at all, and the settings file left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_mode.h"
#include "support/fake_pc.h"
#include "support/plain_run.h"
#include "support/process.h"
#include "support/settings_record.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;

// The arguments as a shell user would type them, for a trace.
std::string typed(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

struct Ran {
  int code;
  std::string out, err;
};

// "11.637" as the report writes a figure.
std::string thousands(std::uintmax_t v) {
  std::string digits = std::to_string(v), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

class Command : public ::testing::Test {
 protected:
  // No TERM, no terminal: as cron or make would start it.
  Ran kalvisto(const std::vector<std::string>& args, const std::string& input = "",
               const fs::path& program = kOut / "kalvisto", const std::string& path = kOut.string() + ":/usr/bin:/bin") {
    ProcessRun run;
    run.program = program;
    run.args = args;
    run.cwd = work.path;
    run.env = {"PATH=" + path, "HOME=" + work.path.string(), "LANG=C.UTF-8"};
    run.input = input;
    run.errors_apart = true;
    run.new_session = true;
    ProcessResult p = run_process(run);
    return {p.code, p.output, p.errors};
  }
  std::size_t stub_size() const { return fs::file_size(kOut / "kalvisto.ovl"); }
  // The pager file's first record.
  std::string first_record(const std::string& name) const { return work.read(name).substr(stub_size(), 80); }
  std::string report(const std::string& source, const std::string& target, int lines) const {
    return source + " -> " + target + ": " + std::to_string(lines) + (lines == 1 ? " Zeile, " : " Zeilen, ") +
           thousands(fs::file_size(work / target)) + " Bytes";
  }

  TempDir work{false};
};

TEST_F(Command, WritesWhatTheDialogueWritesWithItsDefaults) {
  work.write("brief.txt", "Sehr geehrte Damen und Herren,\r\n\tGrüße aus Köln.\r\n");
  Ran r = kalvisto({"-q", "brief.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string command = work.read("BRIEF.COM");

  ASSERT_EQ(run_process(plain_run({"brief.txt", "dialog"}, "\r\r\rN", work.path)).code, 0);
  EXPECT_EQ(command, work.read("DIALOG.COM"));
}

TEST_F(Command, EachOption) {
  work.write("brief.txt", "Hallo\nWelt\n");
  work.write("zwei.txt", "eins\r\nzwei\r\ndrei\r\n");
  work.dir("pager");
  work.dir("sub");
  struct Written {
    std::string source, target;
    int lines;
  };
  const Written brief{"brief.txt", "BRIEF.COM", 2}, zwei{"zwei.txt", "ZWEI.COM", 3};
  struct Case {
    std::vector<std::string> args;
    std::vector<Written> written;  // each with its report line, in order
    bool quiet = false;
  } cases[] = {
      {{"-m1", "brief.txt"}, {brief}},
      {{"-o", "neu.com", "brief.txt"}, {{"brief.txt", "NEU.COM", 2}}},
      {{"--output=sub/langername.text", "brief.txt"}, {{"brief.txt", "sub/LANGERNA.TEX", 2}}},
      {{"-o", "sub/ohne", "brief.txt"}, {{"brief.txt", "sub/OHNE.COM", 2}}},
      {{"-d", "pager", "brief.txt", "zwei.txt"}, {{"brief.txt", "pager/BRIEF.COM", 2}, {"zwei.txt", "pager/ZWEI.COM", 3}}},
      {{"-d", "pager/", "-m", "0", "zwei.txt"}, {{"zwei.txt", "pager/ZWEI.COM", 3}}},
      {{"-q", "brief.txt", "zwei.txt"}, {brief, zwei}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(typed(c.args));
    for (const Written& w : c.written) fs::remove(work / w.target);
    Ran r = kalvisto(c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    std::string expected;
    for (const Written& w : c.written) {
      EXPECT_TRUE(work.exists(w.target)) << w.target;
      if (!c.quiet) expected += report(w.source, w.target, w.lines) + "\n";
    }
    EXPECT_EQ(r.out, expected);
  }
  EXPECT_EQ(first_record("pager/ZWEI.COM").substr(0, 5), "eins ");  // -m 0

  // The margin and the two colours reach the pager file.
  struct Look {
    std::vector<std::string> args;
    std::string record_start;
    int text_attr, status_attr;
  } looks[] = {
      {{"-m", "0"}, "Hallo", 0x0F, 0x70},
      {{"-m", "20"}, std::string(20, ' ') + "Hallo", 0x0F, 0x70},
      {{"--margin=5", "-t", "gelb/blau"}, "     Hallo", 0x1E, 0x70},
      {{"--text-colour=yellow/lightblue", "--status-colour", "0x4F"}, " Hallo", 0x9E, 0x4F},
      {{"-s", "weiß/rot", "-t", "30"}, " Hallo", 0x1E, 0x4F},
  };
  for (const Look& l : looks) {
    std::vector<std::string> args = l.args;
    args.insert(args.end(), {"-q", "-o", "look.com", "brief.txt"});
    SCOPED_TRACE(typed(args));
    Ran r = kalvisto(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string pager = work.read("LOOK.COM");
    EXPECT_EQ(first_record("LOOK.COM").substr(0, l.record_start.size() + 1), l.record_start + " ");
    EXPECT_EQ(static_cast<unsigned char>(pager[8]), l.text_attr);
    EXPECT_EQ(static_cast<unsigned char>(pager[9]), l.status_attr);
  }
}

TEST_F(Command, TheReportTellsWhatTheTextNeeded) {
  // A Windows text with a line too long for one record.
  const std::string lang(120, 'x');
  work.write("win.txt", "M\xFCller aus K\xF6ln\r\n" + lang.substr(0, 60) + " " + lang.substr(0, 59) + "\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  } cases[] = {
      {{"win.txt"}, "; 1 umbrochen; gelesen als Windows-1252"},
      {{"-e", "latin1", "win.txt"}, "; 1 umbrochen; gelesen als latin1"},
      {{"--encoding=cp437", "-c", "win.txt"}, "; 1 umbrochen"},  // too short to pack: a warning
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"-o", "win.com"});
    SCOPED_TRACE(typed(args));
    Ran r = kalvisto(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, report("win.txt", "WIN.COM", 3) + c.tail + "\n");
  }
  Ran unknown = kalvisto({"-q", "-e", "klingonisch", "win.txt"});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "kalvisto: klingonisch: unbekannte Kodierung\n");
}

TEST_F(Command, AnExistingTargetIsReplacedUnlessNoClobber) {
  work.write("brief.txt", "Hallo\n");
  work.write("BRIEF.COM", "alt");
  Ran kept = kalvisto({"-n", "brief.txt"});
  EXPECT_EQ(kept.code, 1);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, "kalvisto: BRIEF.COM: gibt es schon (--no-clobber)\n");
  EXPECT_EQ(work.read("BRIEF.COM"), "alt");

  Ran replaced = kalvisto({"-q", "brief.txt"});
  EXPECT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_EQ(work.read("BRIEF.COM").size(), stub_size() + 81);
}

TEST_F(Command, CompressWhenItCanAndWarnWhenItCannot) {
  fs::copy_file(kOut / "kalvisto.doc", work / "handbuch.txt");
  work.write("kurz.txt", "Hallo\n");
  Ran packed = kalvisto({"-c", "handbuch.txt", "kurz.txt"});
  EXPECT_EQ(packed.code, 0) << packed.err;
  EXPECT_EQ(work.read("HANDBUCH.COM").substr(0, 2), "MZ");
  const std::string lines = packed.out.substr(0, packed.out.find('\n'));
  EXPECT_EQ(lines.rfind("handbuch.txt -> HANDBUCH.COM: ", 0), 0u) << packed.out;
  EXPECT_EQ(lines.substr(lines.size() - 13), "; komprimiert") << lines;
  EXPECT_NE(lines.find(" " + thousands(fs::file_size(work / "HANDBUCH.COM")) + " Bytes;"), std::string::npos) << lines;
  // Packed, the short text would not be smaller: a warning, and the pager
  // file as written.
  EXPECT_EQ(packed.err, "kalvisto: KURZ.COM: Nicht komprimiert: Gepackt wäre die Datei nicht kleiner!\n");
  EXPECT_NE(packed.out.find("\n" + report("kurz.txt", "KURZ.COM", 1) + "\n"), std::string::npos) << packed.out;
  EXPECT_NE(work.read("KURZ.COM").substr(0, 2), "MZ");

  // Without the companions on PATH or beside the program: the same.
  TempDir alone(false);
  for (const char* f : {"kalvisto", "kalvisto.ovl", "kalvisto.doc", "KALVISTO.XXX"})
    fs::copy_file(kOut / f, alone / f, fs::copy_options::none);
  for (const char* f : {"kalvisto", "KALVISTO.XXX"}) fs::last_write_time(alone / f, fs::last_write_time(kOut / f));
  Ran missing = kalvisto({"-c", "-q", "handbuch.txt"}, "", alone / "kalvisto", "/usr/bin:/bin");
  EXPECT_EQ(missing.code, 0);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "kalvisto: HANDBUCH.COM: Nicht komprimiert: lzexe.exe wurde nicht gefunden!\n");
  EXPECT_NE(work.read("HANDBUCH.COM").substr(0, 2), "MZ");
}

TEST_F(Command, ErrorsGoToStderrAsOneLineEach) {
  work.write("brief.txt", "Hallo\n");
  work.write(".profile", "x\n");
  work.dir("ordner");
  ASSERT_EQ(mkfifo((work / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((work / "ZIEL.COM").c_str(), 0600), 0);  // a pipe where a source's pager file would go
  work.write("ziel.txt", "Hallo\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-z", "brief.txt"}, "kalvisto: unbekannte Option -z (mehr mit kalvisto --help)"},
      {{"-m", "30", "brief.txt"}, "kalvisto: ungültiger Rand \"30\" für --margin (0 bis 20) (mehr mit kalvisto --help)"},
      {{"-t", "pink", "brief.txt"}, "kalvisto: ungültige Farbe \"pink\" für --text-colour (mehr mit kalvisto --help)"},
      {{"-o", "a.com", "brief.txt", "brief.txt"},
       "kalvisto: --output nimmt nur eine Quelldatei; für mehrere --directory ORDNER (mehr mit kalvisto --help)"},
      {{"-"}, "kalvisto: die Standardeingabe (-) braucht --output ZIEL (mehr mit kalvisto --help)"},
      {{"-q", "fehlt.txt"}, "kalvisto: fehlt.txt: Quelldatei nicht gefunden"},
      {{"-q", "*.txt"}, "kalvisto: *.txt: Quelldatei nicht gefunden"},
      {{"-q", "ordner"}, "kalvisto: ordner: ist ein Ordner, keine Textdatei"},
      {{"-q", "fifo"}, "kalvisto: fifo: ist keine gewöhnliche Datei"},
      {{"-q", ".profile"}, "kalvisto: .profile: daraus wird kein Name, den DOS kennt; mit --output ZIEL geht es"},
      {{"-q", "ziel.txt"}, "kalvisto: ZIEL.COM: ist ein Gerät, keine Datei"},
      {{"-o", "mein brief", "brief.txt"},
       "kalvisto: mein brief: kein Name für eine Pager-Datei (8.3 ohne Leerzeichen und Sonderzeichen, kein Gerät)"},
      {{"-o", "nul", "brief.txt"},
       "kalvisto: nul: kein Name für eine Pager-Datei (8.3 ohne Leerzeichen und Sonderzeichen, kein Gerät)"},
      {{"-o", "/dev/null", "brief.txt"},
       "kalvisto: /dev/null: kein Name für eine Pager-Datei (8.3 ohne Leerzeichen und Sonderzeichen, kein Gerät)"},
      {{"-o", "brief.txt", "brief.txt"}, "kalvisto: BRIEF.TXT: ist die Quelldatei selbst"},
      {{"-o", "fehlt/x.com", "brief.txt"}, "kalvisto: fehlt/X.COM: Zieldatei konnte nicht geschrieben werden"},
      {{"-o", (kOut / "kalvisto.doc").string(), "brief.txt"},
       "kalvisto: " + kOut.string() + "/KALVISTO.DOC: ist eine Datei des Programms selbst"},
      {{"-d", "fehlt", "brief.txt"}, "kalvisto: fehlt: Ordner nicht gefunden"},
      {{"-d", "brief.txt", "brief.txt"}, "kalvisto: brief.txt: Ordner nicht gefunden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(typed(c.args));
    Ran r = kalvisto(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err + "\n");
  }
  for (const auto& e : fs::directory_iterator(work.path))
    EXPECT_TRUE(e.path().filename() == "brief.txt" || e.path().filename() == ".profile" ||
                e.path().filename() == "ordner" || e.path().filename() == "fifo" ||
                e.path().filename() == "ZIEL.COM" || e.path().filename() == "ziel.txt")
        << e.path() << " was written";
  EXPECT_EQ(work.read("brief.txt"), "Hallo\n");
}

TEST_F(Command, TheProgramsOwnFaults) {
  work.write("brief.txt", "Hallo\n");
  TempDir alone(false);
  for (const char* f : {"kalvisto", "kalvisto.doc", "KALVISTO.XXX"}) fs::copy_file(kOut / f, alone / f);
  for (const char* f : {"kalvisto", "KALVISTO.XXX"}) fs::last_write_time(alone / f, fs::last_write_time(kOut / f));
  Ran no_stub = kalvisto({"-q", "brief.txt"}, "", alone / "kalvisto", "/usr/bin:/bin");
  EXPECT_EQ(no_stub.code, 1);
  EXPECT_EQ(no_stub.out, "");
  EXPECT_EQ(no_stub.err, "kalvisto: kalvisto.ovl: Pager fehlt oder ist nicht lesbar\n");

  // A copy with a new date fails the self-test: its finding, and nothing
  // written.
  fs::last_write_time(alone / "kalvisto", fs::last_write_time(kOut / "kalvisto") + std::chrono::hours(1));
  fs::copy_file(kOut / "kalvisto.ovl", alone / "kalvisto.ovl");
  Ran infected = kalvisto({"-q", "brief.txt"}, "", alone / "kalvisto", "/usr/bin:/bin");
  EXPECT_EQ(infected.code, 1);
  EXPECT_EQ(infected.out, "");
  EXPECT_EQ(infected.err, "kalvisto: KALVISTO.EXE: Selbsttest fehlgeschlagen: Datum der Datei KALVISTO.EXE hat sich "
                          "verändert!\n");
  EXPECT_FALSE(work.exists("BRIEF.COM"));

  fs::remove(alone / "kalvisto.doc");
  fs::last_write_time(alone / "kalvisto", fs::last_write_time(kOut / "kalvisto"));
  Ran no_doc = kalvisto({"-q", "brief.txt"}, "", alone / "kalvisto", "/usr/bin:/bin");
  EXPECT_EQ(no_doc.code, 1);
  EXPECT_EQ(no_doc.err, "kalvisto: kalvisto.doc: Dokumentation nicht gefunden\n");
  EXPECT_FALSE(work.exists("BRIEF.COM"));
}

TEST_F(Command, SeveralSourcesWithOneFailing) {
  work.write("a.txt", "a\n");
  work.write("c.txt", "c\n");
  work.dir("x");
  work.write("x/a.md", "noch ein a\n");
  Ran r = kalvisto({"-m", "2", "a.txt", "fehlt.txt", "x/a.md", "c.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, report("a.txt", "A.COM", 1) + "\n" + report("c.txt", "C.COM", 1) + "\n");
  EXPECT_EQ(r.err,
            "kalvisto: fehlt.txt: Quelldatei nicht gefunden\n"
            "kalvisto: x/a.md: ergibt denselben Namen A.COM wie eine Quelle davor\n");
  EXPECT_EQ(first_record("A.COM").substr(0, 3), "  a");  // the first A.COM stays
}

TEST_F(Command, StdinAndStdout) {
  const std::string text = "Grüße\r\naus Köln\r\n";
  work.write("brief.txt", text);
  ASSERT_EQ(kalvisto({"-q", "brief.txt"}).code, 0);
  const std::string pager = work.read("BRIEF.COM");

  Ran piped = kalvisto({"-o", "-", "-"}, text);
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, pager);  // nothing else on stdout

  Ran in = kalvisto({"--output=von.com", "-"}, text);
  EXPECT_EQ(in.code, 0) << in.err;
  EXPECT_EQ(in.out, report("-", "VON.COM", 2) + "; gelesen als UTF-8\n");
  EXPECT_EQ(work.read("VON.COM"), pager);

  Ran out = kalvisto({"-o-", "brief.txt"});
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.out, pager);

  // The same text with the byte order mark, and in CP437, which stays as it is.
  EXPECT_EQ(kalvisto({"-o", "-", "-"}, "\xEF\xBB\xBF" + text).out, pager);
  const std::string cp437 = "Gr\x81\xE1" "e\r\naus K\x94ln\r\n";
  work.write("dos.txt", cp437);
  ASSERT_EQ(kalvisto({"-q", "dos.txt"}).code, 0);
  EXPECT_EQ(kalvisto({"-o", "-", "-"}, cp437).out, work.read("DOS.COM"));

  // Nothing to pack on stdout: a warning, and the pager file.
  Ran packed = kalvisto({"-c", "-o", "-", "brief.txt"});
  EXPECT_EQ(packed.code, 0);
  EXPECT_EQ(packed.out, pager);
  EXPECT_EQ(packed.err, "kalvisto: -: Nicht komprimiert: In die Standardausgabe geht die Datei ungepackt!\n");
}

TEST_F(Command, NeedsNoTerminalAndLeavesTheSettingsAlone) {
  // A settings file of the dialogue's, with another margin and colours.
  const std::string cfg = settings_record("", "", 7, 0x1E, 0x4F);
  work.write("KALVISTO.CFG", cfg);
  const auto dated = fs::last_write_time(work / "KALVISTO.CFG") - std::chrono::hours(24);
  fs::last_write_time(work / "KALVISTO.CFG", dated);
  work.write("brief.txt", "Hallo\n");
  // kalvisto() runs it in a session of its own (no terminal to open), with
  // no TERM and stdin at its end.
  Ran r = kalvisto({"-q", "brief.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(first_record("BRIEF.COM").substr(0, 7), " Hallo ");  // margin 1, not 7
  const std::string pager = work.read("BRIEF.COM");
  EXPECT_EQ(static_cast<unsigned char>(pager[8]), 0x0F);
  EXPECT_EQ(static_cast<unsigned char>(pager[9]), 0x70);
  EXPECT_EQ(work.read("KALVISTO.CFG"), cfg);
  EXPECT_EQ(fs::last_write_time(work / "KALVISTO.CFG"), dated);

  fs::remove(work / "KALVISTO.CFG");
  EXPECT_EQ(kalvisto({"-q", "brief.txt"}).code, 0);
  EXPECT_FALSE(work.exists("KALVISTO.CFG"));
}

TEST_F(Command, ListHelpAndVersion) {
  Ran list = kalvisto({"--list"});
  EXPECT_EQ(list.code, 0);
  EXPECT_NE(list.out.find("TOTAL: 177 viruses!"), std::string::npos) << list.out.substr(0, 400);
  Ran help = kalvisto({"-q", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Aufruf: kalvisto [OPTIONEN] [QUELLE [ZIEL]]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  Ran version = kalvisto({"brief.txt", "--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("kalvisto ", 0), 0u);
}

// The exit code is the first failure's: a disk too small (2) before a
// missing source (1). Ran in-process, where the disk can be made small.
TEST(CommandInProcess, TheFirstFailureGivesTheExitCode) {
  TempDir work;
  ScopedEnv path{"PATH", kOut.string()};
  // The self-test finds the program as KALVISTO.EXE in the current folder.
  fs::copy_file(kOut / "kalvisto", work / "KALVISTO.EXE");
  fs::last_write_time(work / "KALVISTO.EXE", fs::last_write_time(kOut / "kalvisto"));
  work.write("klein.txt", "x\n");
  work.write("gross.txt", std::string(100000, 'x') + "\n");
  FakePc fake({(kOut / "kalvisto").string()});
  fake.dos.free_space_override = [](int) -> std::int64_t { return 100000; };
  CommandLine line = parse_command_line({"kalvisto", "-q", "klein.txt", "gross.txt", "fehlt.txt"});
  std::string out, err;
  CommandStreams output{[&](std::string_view s) { out += s; }, [&](std::string_view s) { err += s; }};
  EXPECT_EQ(fake.run([&] { run_command(line, output); }), 2);
  EXPECT_EQ(out, "");
  std::string dir = "C:";
  for (char c : work.path.string()) dir += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(err.substr(0, err.find('\n')), "kalvisto: gross.txt: Auf Laufwerk " + dir +
                                               " sind nur 100.000 Bytes frei! Brauche jedoch mindestens 204.002 Bytes "
                                               "freier Speicherplatz!");
  EXPECT_TRUE(work.exists("KLEIN.COM"));
  EXPECT_FALSE(work.exists("GROSS.COM"));
  EXPECT_NE(err.find("kalvisto: fehlt.txt: Quelldatei nicht gefunden\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace kal::test
