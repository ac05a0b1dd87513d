// "kalvisto -x" as a script uses it: the built program on a pager file,
// its text on stdout as UTF-8, a line per record; a file it cannot read
// back refused with one line on stderr and nothing on stdout; and every
// text of the benchmarks back from its pager file whole, so converting
// what -x gives (margin 0, the same colours) makes the same pager file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stub/pager_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;

struct Ran {
  int code = -1;
  std::string out, err;
};

Ran kalvisto(const std::vector<std::string>& args, const fs::path& cwd, const std::string& keys = "") {
  ProcessRun run;
  run.program = kOut / "kalvisto";
  run.args = args;
  run.cwd = cwd;
  run.env = {"PATH=" + kOut.string() + ":/usr/bin:/bin", "TERM=dumb", "HOME=" + cwd.string(), "LANG=C.UTF-8"};
  run.input = keys;
  run.errors_apart = true;
  ProcessResult p = run_process(run);
  return {p.code, p.output, p.errors};
}

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

class Extract : public ::testing::Test {
 protected:
  TempDir dir{false};
};

TEST_F(Extract, WritesEachRecordAsAUtf8LineWithoutItsTrailingBlanks) {
  PagerText t;
  t.lines = {"Erste Zeile",
             "   einger\x81""ckt, hinten Blanks   ",
             "",
             std::string("Umlaute \x84\x94\x81\x8E\x99\x9A\xE1, Rahmen \xC9\xCD\xBB\xBA\xC8\xBC, \xF8 und \xAB"),
             std::string("eine Null \0 bleibt, \xFF auch", 26),
             std::string(80, 'x')};
  dir.write("BRIEF.COM", as_string(pager_file(t)));
  const std::string want = std::string("Erste Zeile\n") + "   eingerückt, hinten Blanks\n" + "\n" +
                           "Umlaute äöüÄÖÜß, Rahmen ╔═╗║╚╝, ° und ½\n" +
                           std::string("eine Null \0 bleibt, \u00A0 auch\n", 28) + std::string(80, 'x') + "\n";
  // The option in each of its forms.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-x", "BRIEF.COM"}, {"-xBRIEF.COM"}, {"--extract", "BRIEF.COM"}, {"--extract=BRIEF.COM"}}) {
    SCOPED_TRACE(args[0]);
    Ran r = kalvisto(args, dir.path);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
  }
  // No text: nothing at all.
  dir.write("LEER.COM", as_string(pager_file(PagerText{})));
  Ran empty = kalvisto({"-x", "LEER.COM"}, dir.path);
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.out, "");
}

TEST_F(Extract, AFileOfTheFirstStubReadsBackToo) {
  std::string stub = TempDir::read_file(fs::path(KALVISTO_FIXTURES) / "stubs" / "01-d28891e.com");
  stub.replace(32, 10, "Datei wurd");
  dir.write("ALT.COM", stub + record("Zeile aus alter Zeit") + record(" zweite") + "\x1b");
  Ran r = kalvisto({"-x", "ALT.COM"}, dir.path);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Zeile aus alter Zeit\n zweite\n");
}

TEST_F(Extract, WhatCannotBeReadBackIsOneLineOnStderrAndNothingOnStdout) {
  const Bytes good = pager_file(PagerText{numbered_lines(3)});
  dir.write("BRIEF.TXT", "Lieber Hans,\r\nes geht mir gut.\r\n");
  const std::string other = "\xB4\x4C\xCD\x21";  // another program: mov ah, 4Ch; int 21h
  dir.write("PROG.EXE", as_string(mz_from_com(Bytes(other.begin(), other.end()))));
  dir.write("HALB.COM", as_string(Bytes(good.begin(), good.begin() + static_cast<long>(good.size()) - 100)));
  Bytes bad = good;
  bad[bad.size() - 50] = 9;  // a TAB, which the writer never leaves in a record
  dir.write("KAPUTT.COM", as_string(bad));
  dir.write("GUT.COM", as_string(good));
  dir.dir("ORDNER");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"BRIEF.TXT"}, "kalvisto: BRIEF.TXT: keine Pager-Datei von Kalvisto"},
      {{"PROG.EXE"}, "kalvisto: PROG.EXE: keine Pager-Datei von Kalvisto"},
      {{"HALB.COM"}, "kalvisto: HALB.COM: Pager-Datei ist abgeschnitten"},
      {{"KAPUTT.COM"}, "kalvisto: KAPUTT.COM: Pager-Datei ist beschädigt"},
      {{"FEHLT.COM"}, "kalvisto: FEHLT.COM: Datei nicht gefunden"},
      {{"ORDNER"}, "kalvisto: ORDNER: ist ein Ordner, keine Pager-Datei"},
      {{"/dev/zero"}, "kalvisto: /dev/zero: keine Pager-Datei von Kalvisto"},
      {{}, "kalvisto: OPTION erwartet genau eine Pager-Datei (mehr mit kalvisto --help)"},
      {{"GUT.COM", "GUT.COM"}, "kalvisto: OPTION erwartet genau eine Pager-Datei (mehr mit kalvisto --help)"},
  };
  // The same for the pager: nothing is shown of a file it cannot read.
  for (const std::string option : {"-x", "--extract", "--show"}) {
    for (const Case& c : cases) {
      std::vector<std::string> args = {option};
      args.insert(args.end(), c.args.begin(), c.args.end());
      SCOPED_TRACE(option + (c.args.empty() ? std::string() : " " + c.args[0]));
      std::string line = c.line;
      if (auto at = line.find("OPTION"); at != std::string::npos) line.replace(at, 6, option);
      Ran r = kalvisto(args, dir.path);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, line + "\n");
    }
  }
}

// Converts through the dialogue in plain mode: the margin typed, both
// colours as offered (the defaults on the first run, the same on the
// next), compressed or not.
Ran convert(const TempDir& dir, const std::string& source, const std::string& target, int margin,
            bool compress = false) {
  std::string keys = margin == 1 ? "\r" : "\x19" + std::to_string(margin) + "\r";
  return kalvisto({source, target}, dir.path, keys + "\r\r" + (compress ? "J" : "N"));
}

// What the program writes, as it writes it: the plain form, the long form
// from 65,280 bytes on, and each of them compressed (a text too short to
// get smaller stays plain).
TEST_F(Extract, EveryFormTheProgramWritesGivesItsTextBack) {
  for (int lines : {3, 300, 1000}) {
    std::string text, want;
    for (int i = 1; i <= lines; ++i) {
      text += "Zeile " + std::to_string(i) + ": Grüße\n";
      want += " Zeile " + std::to_string(i) + ": Grüße\n";
    }
    dir.write("text.txt", text);
    for (bool compress : {false, true}) {
      if (compress && lines < 300) continue;
      SCOPED_TRACE(std::to_string(lines) + (compress ? " lines, compressed" : " lines"));
      fs::remove(dir / "A.COM");
      ASSERT_EQ(convert(dir, "text.txt", "a", 1, compress).code, 0);
      const std::string file = dir.read("A.COM");
      EXPECT_EQ(file.rfind("MZ", 0) == 0, compress || lines == 1000) << "the form asked for";
      Ran x = kalvisto({"-x", "A.COM"}, dir.path);
      EXPECT_EQ(x.code, 0) << x.err;
      EXPECT_EQ(x.out, want);
    }
  }
}

// A reader that stops early takes nothing from the run, as for the screen;
// an output that cannot be written is an error.
TEST_F(Extract, AReaderThatStopsEarlyChangesNothingAFullDiskIsAnError) {
  dir.write("LANG.COM", as_string(pager_file(PagerText{numbered_lines(20000)})));
  ProcessRun run;
  run.program = "/bin/bash";
  run.args = {"-c", "kalvisto -x LANG.COM | head -c 100 >/dev/null; echo \"${PIPESTATUS[0]}\"; "
                    "kalvisto -x LANG.COM >/dev/full; echo \"$?\""};
  run.cwd = dir.path;
  run.env = {"PATH=" + kOut.string() + ":/usr/bin:/bin", "LANG=C.UTF-8"};
  run.errors_too = true;
  ProcessResult r = run_process(run);
  EXPECT_EQ(r.output, "0\nkalvisto: LANG.COM: der Text kann nicht ausgegeben werden\n1\n");
}

// The texts of the benchmarks: the conversion's generated ones (CP437 with
// CR LF and TABs, UTF-8 with LF) and its one-line text; the compression's
// manual, licence texts, CMake's manual pages and Allegro 4's manual; the
// text of the extract benchmark.
std::vector<std::pair<std::string, std::string>> bench_texts(const TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> texts;
  const std::string make = KALVISTO_SOURCE_DIR "/bench/conversion/make_text.sh";
  for (const char* flavour : {"", "utf8"}) {
    ProcessRun run;
    run.program = "/bin/bash";
    run.args = {make, "1", (dir / "made.txt").string(), flavour};
    run.env = test_environment("LC_ALL", "C");
    EXPECT_EQ(run_process(run).code, 0);
    texts.push_back({std::string("the conversion's text ") + flavour, dir.read("made.txt")});
  }
  texts.push_back({"one line", "Eine Zeile\r\n"});
  texts.push_back({"kalvisto.doc", TempDir::read_file(kOut / "kalvisto.doc")});
  std::string licences;
  for (const char* f : {"GPL-3", "LGPL-2.1", "GPL-2"}) licences += TempDir::read_file(fs::path("/usr/share/common-licenses") / f);
  licences.resize(std::min<std::size_t>(licences.size(), 60 * 1024));
  texts.push_back({"licence texts", licences});
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator("/usr/share"))
    if (e.path().filename().string().rfind("cmake-", 0) == 0 && fs::exists(e.path() / "Help" / "manual"))
      for (const auto& f : fs::directory_iterator(e.path() / "Help" / "manual"))
        if (f.path().extension() == ".rst") pages.push_back(f.path());
  std::sort(pages.begin(), pages.end());
  std::string manual;
  for (const auto& p : pages) manual += TempDir::read_file(p);
  manual.resize(std::min<std::size_t>(manual.size(), 500 * 1024));
  texts.push_back({"CMake's manual pages", manual});
  // The DOS-era text: the first 7,000 lines of Allegro 4's manual.
  const fs::path allegro = "/usr/share/doc/allegro4-doc/allegro.txt.gz";
  EXPECT_TRUE(fs::exists(allegro)) << allegro << " is missing: scripts/deps installs allegro4-doc";
  ProcessRun zcat;
  zcat.program = "/usr/bin/zcat";
  zcat.args = {allegro.string()};
  std::string dos_text = run_process(zcat).output;
  std::size_t end = 0;
  for (int line = 0; line < 7000 && end != std::string::npos; ++line) {
    const std::size_t lf = dos_text.find('\n', end);
    end = lf == std::string::npos ? lf : lf + 1;
  }
  if (end != std::string::npos) dos_text.resize(end);
  texts.push_back({"Allegro 4's manual", dos_text});
  // The text that -x reads back in its own benchmark.
  std::string lines;
  for (int i = 1; i <= 2000; ++i) lines += "Zeile " + std::to_string(i) + ": Grüße aus dem Text, der wieder gelesen wird\n";
  texts.push_back({"the extract benchmark's text", lines});
  return texts;
}

TEST_F(Extract, EveryBenchTextComesBackSoItsConversionGivesTheSameRecords) {
  for (const auto& [name, text] : bench_texts(dir)) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(text.empty());
    fs::remove(dir / "A.COM");
    fs::remove(dir / "B.COM");
    dir.write("text.txt", text);
    ASSERT_EQ(convert(dir, "text.txt", "a", 1).code, 0);
    Ran x = kalvisto({"-x", "A.COM"}, dir.path);
    ASSERT_EQ(x.code, 0) << x.err;
    dir.write("back.txt", x.out);
    ASSERT_EQ(convert(dir, "back.txt", "b", 0).code, 0);
    const std::string a = dir.read("A.COM"), b = dir.read("B.COM");
    EXPECT_GT(a.size(), pager_stub().size() + 80);
    EXPECT_TRUE(a == b) << "A.COM has " << a.size() << " bytes, B.COM " << b.size();
  }
}

}  // namespace
}  // namespace kal::test
