// The built program in plain mode: each ending with its exit code and its
// messages, names as a user types them, and the whole interactive run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "e2e/run_binary.h"

namespace kal::test {
namespace {

// Runs the built program in a temporary folder with given arguments and key presses, then checks
// the exit code, the screen text and the files left behind. The fixture holds the folder and the
// helpers: run() starts the program there, records() cuts the 80-byte records out of a pager file,
// and rec() builds the record to expect. In these tests 0 is a finished conversion, 1 an error and
// 2 a run cancelled by the user. Runs within one test share the folder, so the settings and pager
// files of one run change what the next one offers or asks.
const fs::path kOut = KALVISTO_OUT_DIR;

// Keys in plain mode: Enter is CR, the arrows are their ESC sequences.
const std::string kEnter = "\r";
const std::string kLeft = "\x1b[D";
// Ctrl-Y empties an input field, for runs in which a default or a stored value is already offered
// there.
const std::string kCtrlY = "\x19";
const std::string kEsc = "\x1b";

// googletest builds a new fixture object for each test, so every test starts with its own work
// folder and no settings file from another test.
class Conversion : public ::testing::Test {
 protected:
  // A path given here replaces the output folder at the front of PATH. A caller that passes one
  // must name kOut in it as well, or the program's own files are not on the search path.
  RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& keys,
                const std::string& path = "") {
    return run_binary(kOut / "kalvisto", args, keys, work.path,
                      (path.empty() ? kOut.string() : path) + ":/usr/bin:/bin");
  }
  // The stub is the overlay file cut to at most 4095 bytes. The size checks and records() all rest
  // on this length, so the limit must match the number of overlay bytes the program puts in front
  // of the records.
  std::string stub() const {
    std::string s = TempDir::read_file(kOut / "kalvisto.ovl");
    if (s.size() > 4095) s.resize(4095);
    return s;
  }
  // The records of a pager file: everything between the stub and the ESC.
  std::string records(const std::string& pager) const {
    std::size_t n = stub().size();
    // The shortest pager file is the stub plus one ESC. The text returned for anything shorter
    // matches no expected record, so the caller's comparison fails, and back() and substr() are
    // not reached with a bad length.
    if (pager.size() < n + 1) return "<too short>";
    EXPECT_EQ(pager.back(), '\x1b');
    return pager.substr(n, pager.size() - n - 1);
  }
  // One 80-byte record: blanks, with the text laid over them from the margin on. rec("Hallo") is
  // one blank, five letters and 74 blanks. Margin and text together must not exceed 80, since
  // replace() would then make the string longer than a record.
  static std::string rec(const std::string& text, int margin = 1) {
    std::string r(80, ' ');
    r.replace(static_cast<std::size_t>(margin), text.size(), text);
    return r;
  }

  TempDir work{false};
};

TEST_F(Conversion, TwoParametersConvertAndReport) {
  work.write("brief.txt", "Hallo\r\nWelt\r\n");
  RunResult r = run({"brief.txt", "brief"}, {kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_NE(r.screen.find("Habe erfolgreich C:"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("\\BRIEF.TXT zu BRIEF.COM konvertiert."), std::string::npos) << r.screen;
  // Two lines give two records of 80 bytes, and the closing ESC adds one. With a stub of 4095
  // bytes that is 4256.
  std::size_t size = stub().size() + 2 * 80 + 1;
  // The report sets a dot before the last three digits. Adding 1000 and dropping the first digit
  // keeps leading zeros: 4256 gives "4" and "1256", so "4.256", and 4007 gives "4.007" rather than
  // "4.7". This serves for sizes below a million.
  std::string shown = size < 1000 ? std::to_string(size) : std::to_string(size / 1000) + "." + std::to_string(size % 1000 + 1000).substr(1);
  EXPECT_NE(r.screen.find("BRIEF.COM ist nun " + shown + " bytes lang!"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("Programm Kalvisto beendet!"), std::string::npos);
  std::string pager = work.read("BRIEF.COM");
  EXPECT_EQ(pager.size(), size);
  EXPECT_EQ(records(pager), rec("Hallo") + rec("Welt"));
  EXPECT_EQ(fs::file_size(work / "KALVISTO.CFG"), 163u);
}

TEST_F(Conversion, EmptySourceGivesStubAndEsc) {
  work.write("leer.txt", "");
  RunResult r = run({"leer.txt", "leer.com"}, {kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  // An empty text has no lines and so no records, not even a blank one.
  EXPECT_EQ(work.read("LEER.COM").size(), stub().size() + 1);
}

TEST_F(Conversion, MissingOrEmptySourceIsTheSourceError) {
  RunResult r = run({"fehlt.txt", "x.com"}, {});
  EXPECT_EQ(r.code, 1) << r.screen;
  EXPECT_NE(r.screen.find("Es trat ein Fehler bei der Bearbeitung der Quell-Datei auf!"), std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find("Falscher Dateiname oder Datei konnte nicht geöffnet werden!"), std::string::npos);
  EXPECT_FALSE(fs::exists(work / "X.COM"));

  // No parameter and Enter on the empty source field.
  r = run({}, {kEnter});
  EXPECT_EQ(r.code, 1) << r.screen;
  EXPECT_NE(r.screen.find("Bearbeitung der Quell-Datei auf!"), std::string::npos) << r.screen;
  // Neither of the two failed runs may leave a settings file; they share the folder, so one check
  // covers both.
  EXPECT_FALSE(fs::exists(work / "KALVISTO.CFG"));
}

TEST_F(Conversion, MissingManualEndsBeforeTheTitleWindow) {
  TempDir bin(false);
  // Everything the program needs except kalvisto.doc, the manual, whose absence is what is tested.
  for (const char* f : {"kalvisto", "KALVISTO.XXX", "kalvisto.ovl"}) {
    fs::copy_file(kOut / f, bin / f);
    // The self-test compares the date stamp too: the copy keeps it.
    fs::last_write_time(bin / f, fs::last_write_time(kOut / f));
  }
  fs::permissions(bin / "kalvisto", fs::perms::owner_all);
  work.write("a.txt", "a\r\n");
  // Called directly because run() starts the program in kOut. PATH names only the copy's folder
  // too: with kOut in it, the manual there could still be found.
  RunResult r = run_binary(bin / "kalvisto", {"a.txt", "a.com"}, {}, work.path, bin.path.string() + ":/usr/bin:/bin");
  EXPECT_EQ(r.code, 1) << r.screen;
  EXPECT_NE(r.screen.find("Es trat ein Fehler bei der Bearbeitung der Dokumentation-Datei auf!"),
            std::string::npos)
      << r.screen;
  EXPECT_EQ(r.screen.find("Dedavazar"), std::string::npos) << r.screen;
  EXPECT_FALSE(fs::exists(work / "A.COM"));
}

TEST_F(Conversion, DeclinedOverwriteNamesTheTarget) {
  work.write("a.txt", "neu\r\n");
  work.write("ALT.COM", "old contents");
  // With both names given, the three Enters accept the margin, the text colour and the status
  // colour as offered. The last key answers the question whether the existing target may be
  // overwritten.
  RunResult r = run({"a.txt", "alt.com"}, {kEnter, kEnter, kEnter, "N"});
  EXPECT_EQ(r.code, 1) << r.screen;
  EXPECT_NE(r.screen.find("Es trat ein Fehler bei der Bearbeitung der ALT.COM-Datei auf!"), std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find("Zieldatei    : ALT.COM"), std::string::npos) << r.screen;
  // Both files exist, so both are listed; the source by its full path.
  std::size_t listed = r.screen.find("Quelldatei   : C:\\");
  ASSERT_NE(listed, std::string::npos) << r.screen;
  // The source is shown with its full path, which varies with the temporary folder, so only the
  // six characters before the line end are compared.
  EXPECT_EQ(r.screen.substr(r.screen.find('\n', listed) - 6, 6), "\\A.TXT") << r.screen;
  EXPECT_EQ(work.read("ALT.COM"), "old contents");

  // The same run with "J" replaces the old contents, which shows that the answer alone made the
  // difference.
  r = run({"a.txt", "alt.com"}, {kEnter, kEnter, kEnter, "J"});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(records(work.read("ALT.COM")), rec("neu"));
}

TEST_F(Conversion, TargetThatIsTheSourceIsRefusedUntouched) {
  work.write("same.txt", "eins\r\n");
  fs::create_directory(work / "sub");
  // A link is the same file under another name.
  fs::create_symlink("same.txt", work / "link.txt");
  // A hard link needs a real path to the existing file, seen from the test's own current folder.
  // The symbolic link above stores its text as given, and that is resolved from the folder the
  // link lies in.
  fs::create_hard_link(work / "same.txt", work / "hard.txt");
  // The same name, a detour through a subfolder in other letter case, a symbolic link and a hard
  // link: comparing the typed names would catch only the first.
  for (const char* target : {"same.txt", "sub/../SAME.TXT", "link.txt", "hard.txt"}) {
    // The "J" is supplied so that even a user who agrees to overwrite cannot destroy the source.
    RunResult r = run({"same.txt", target}, {kEnter, kEnter, kEnter, "J"});
    EXPECT_EQ(r.code, 1) << target << "\n" << r.screen;
    EXPECT_NE(r.screen.find("Es trat ein Fehler bei der Bearbeitung der Ziel-Datei auf!"), std::string::npos)
        << target << "\n" << r.screen;
    EXPECT_EQ(work.read("same.txt"), "eins\r\n") << target;
  }
}

// A source named like a DOS device is the user's own file; a target so
// named would be the device under DOS, and is refused.
TEST_F(Conversion, SourcesNamedLikeDevicesAreTheUsersOwnTargetsAreRefused) {
  work.write("nul.txt", "nicht leer\n");
  work.write("lpt1.txt", "auch nicht\n");
  work.write("NUL.COM", "alt");
  RunResult r = run({"nul.txt", "out"}, {kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(records(work.read("OUT.COM")), rec("nicht leer"));
  r = run({"lpt1.txt", "out2"}, {kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_EQ(records(work.read("OUT2.COM")), rec("auch nicht"));
  // NUL.COM exists here and "J" is at hand, so the refusal must come from the name and not from a
  // declined overwrite.
  r = run({"nul.txt", "nul.com"}, {kEnter, kEnter, kEnter, "J"});
  EXPECT_EQ(r.code, 1) << r.screen;
  EXPECT_NE(r.screen.find("Bearbeitung der Ziel-Datei auf!"), std::string::npos) << r.screen;
  EXPECT_EQ(work.read("NUL.COM"), "alt");
}

// The names in a folder, in order.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator gives its entries in no fixed order; sorting lets two listings be
  // compared directly.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Conversion, FullDiskIsNeverReportedAsSuccess) {
  // A file size limit (ulimit -f) stands in for the full disk; an older
  // pager file stays byte for byte, and nothing of the new one is left.
  std::string text;
  // 2000 lines need 2000 x 80 = 160,000 bytes of records alone, so the write runs into the limit
  // of 30000 handed to run_binary below.
  for (int i = 0; i < 2000; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
  work.write("lang.txt", text);
  for (bool old_target : {false, true}) {
    const std::string old = "an older LANG.COM";
    if (old_target) work.write("LANG.COM", old);
    // Taken after the old target is in place, so the same comparison serves both rounds. It also
    // catches a leftover temporary file or a settings file, not just a partial pager file.
    const std::vector<std::string> before = files_in(work.path);
    RunResult r = run_binary(kOut / "kalvisto", {"lang.txt", "lang.com"}, {kEnter, kEnter, kEnter, "J"}, work.path,
                             kOut.string() + ":/usr/bin:/bin", 30000);
    EXPECT_EQ(r.code, 1) << r.screen;
    EXPECT_NE(r.screen.find("Es trat ein Fehler bei der Bearbeitung der Ziel-Datei auf!"), std::string::npos)
        << r.screen;
    EXPECT_EQ(r.screen.find("Habe erfolgreich"), std::string::npos) << r.screen;
    // Compares two truths: the target is listed as existing exactly in the round that put an older
    // file there.
    EXPECT_EQ(r.screen.find("Zieldatei    : LANG.COM") != std::string::npos, old_target) << r.screen;
    EXPECT_EQ(files_in(work.path), before);
    if (old_target) {
      EXPECT_EQ(work.read("LANG.COM"), old);
    }
  }
}

TEST_F(Conversion, EscapeInEachFieldAbortsAndKeepsTheSettings) {
  work.write("a.txt", "x\r\n");
  // A complete run first, so that there is a settings file an aborted run could wrongly change. It
  // also means the source field is no longer empty, hence the Ctrl-Y in the case that types a
  // source.
  ASSERT_EQ(run({"a.txt", "b.com"}, {kEnter}).code, 0);
  const std::string cfg = work.read("KALVISTO.CFG");
  // The number of names given decides which field comes first: none starts at the source, one at
  // the target, two at the margin.
  struct {
    const char* field;
    std::vector<std::string> args;
    std::string keys;
  } cases[] = {
      {"source", {}, kEsc},
      {"target", {}, kCtrlY + "a.txt" + kEnter + kEsc},
      {"target with one parameter", {"a.txt"}, kEsc},
      {"margin", {"a.txt", "c.com"}, kEsc},
      {"margin after the target", {"a.txt"}, "c" + kEnter + kEsc},
  };
  for (auto& c : cases) {
    RunResult r = run(c.args, {c.keys});
    EXPECT_EQ(r.code, 2) << c.field << "\n" << r.screen;
    EXPECT_NE(r.screen.find("Dedavazar: Vom Benutzer abgebrochen."), std::string::npos) << c.field << "\n" << r.screen;
    EXPECT_EQ(work.read("KALVISTO.CFG"), cfg) << c.field;
    EXPECT_FALSE(fs::exists(work / "C.COM")) << c.field;
  }
}

// The source is the file named, from the current folder: PATH is for the
// program's own files.
TEST_F(Conversion, TheSourceIsNeverLookedForAlongPath) {
  TempDir texts(false);
  texts.write("nur.txt", "da\r\n");
  // kOut stays in front so that the program still finds its own files; the second folder holds the
  // text that must not be found.
  const std::string path = kOut.string() + ":" + texts.path.string();
  RunResult r = run({"nur.txt", "nur.com"}, {kEnter}, path);
  EXPECT_EQ(r.code, 1) << r.screen;
  EXPECT_NE(r.screen.find("Bearbeitung der Quell-Datei auf!"), std::string::npos) << r.screen;
  EXPECT_FALSE(fs::exists(work / "NUR.COM"));

  r = run({(texts.path / "nur.txt").string(), "nur.com"}, {kEnter}, path);
  EXPECT_EQ(r.code, 0) << r.screen;
  // The full path as the report shows it: drive C:, backslashes and capitals, so /tmp/ab becomes
  // C:\TMP\AB. The cast to unsigned char is needed because toupper() is undefined for negative
  // values.
  std::string dos = "C:";
  for (char c : texts.path.string()) dos += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(r.screen.find("Habe erfolgreich " + dos + "\\NUR.TXT zu NUR.COM konvertiert."), std::string::npos)
      << r.screen;
  EXPECT_EQ(records(work.read("NUR.COM")), rec("da"));
}

// A newline in a file name is a character of the name: the report keeps
// it on its line, as the glyph the PC shows for it.
TEST_F(Conversion, ControlCharactersInNamesStayOnTheirLine) {
  work.write("zwei\nzeilen.txt", "x\r\n");
  RunResult r = run({"zwei\nzeilen.txt", "out"}, {kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  // Byte 0x0A is drawn as ◙ in code page 437.
  EXPECT_NE(r.screen.find("\\ZWEI◙ZEILEN.TXT zu OUT.COM konvertiert."), std::string::npos) << r.screen;
}

TEST_F(Conversion, NamesAsAUserTypesThem) {
  fs::create_directory(work / "sub");
  // Stored with a capital B but typed in lower case below, so the source must be found whatever
  // its letter case.
  work.write("sub/Brief.txt", "b\r\n");
  // Lower case with "/", then an absolute Linux path with a target in a subdirectory.
  RunResult r = run({"sub/brief.txt", "sub/aus"}, {kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_NE(r.screen.find("SUB/AUS.COM ist nun"), std::string::npos) << r.screen;
  // The report shows the folder in capitals, but the file has to land in the existing folder sub.
  EXPECT_TRUE(fs::exists(work / "sub" / "AUS.COM"));

  r = run({(work / "sub" / "brief.txt").string(), "abs.txt"}, {kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_NE(r.screen.find("\\SUB\\BRIEF.TXT zu ABS.TXT konvertiert."), std::string::npos) << r.screen;
  EXPECT_EQ(records(work.read("ABS.TXT")), rec("b"));
}

// The target's file name as DOS makes it, its folders as typed; the final
// report names the file written.
TEST_F(Conversion, TheTargetIsNamedAsDosMakesIt) {
  work.write("t.txt", "t\r\n");
  fs::create_directory(work / "sub");
  // What is typed, what the report shows, and where the file lies. A name is cut to eight
  // characters and an extension to three, so meinbrief2024 becomes MEINBRIE.COM and lang.text
  // becomes LANG.TEX. COM is added only where no extension was typed, and a second dot ends the
  // name: a.b.c gives A.B.
  struct {
    const char* typed;
    const char* shown;
    const char* file;
  } cases[] = {{"ziel", "ZIEL.COM", "ZIEL.COM"},
               {".\\zwei", ".\\ZWEI.COM", "ZWEI.COM"},
               {"a.b.c", "A.B", "A.B"},
               {"brief.txt", "BRIEF.TXT", "BRIEF.TXT"},
               {"meinbrief2024", "MEINBRIE.COM", "MEINBRIE.COM"},
               {"sub/../sub/lang.text", "SUB/../SUB/LANG.TEX", "sub/LANG.TEX"}};
  for (auto& c : cases) {
    RunResult r = run({"t.txt", c.typed}, {kEnter});
    EXPECT_EQ(r.code, 0) << c.typed << "\n" << r.screen;
    // The words after the name pin down its end: "A.B ist nun " would not match a report of A.B.C.
    EXPECT_NE(r.screen.find(std::string(c.shown) + " ist nun "), std::string::npos) << c.typed << "\n" << r.screen;
    EXPECT_TRUE(fs::exists(work / c.file)) << c.typed;
  }
}

// A name DOS cannot write, none at all, or a device: the target error, and
// nothing is written anywhere.
TEST_F(Conversion, ATargetDosCannotWriteIsRefused) {
  work.write("t.txt", "t\r\n");
  // An empty argument still counts as a given target, so that case needs no key for the target
  // field. With the argument left out the field is asked for, and the first of the two Enters
  // confirms it empty.
  struct {
    const char* what;
    std::vector<std::string> args;
    std::string keys;
  } cases[] = {
      {"empty on the command line", {"t.txt", ""}, kEnter},
      {"Enter on the empty field", {"t.txt"}, kEnter + kEnter},
      {"a file name that is all extension", {"t.txt", ".profile"}, kEnter},
      {"a folder alone", {"t.txt", "sub/"}, kEnter},
      {"a blank", {"t.txt", "mein brief"}, kEnter},
      {"a device's name", {"t.txt", "con"}, kEnter},
      {"a device on the host", {"t.txt", "/dev/full"}, kEnter},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = run(c.args, {c.keys});
    EXPECT_EQ(r.code, 1) << r.screen;
    EXPECT_NE(r.screen.find("Es trat ein Fehler bei der Bearbeitung der Ziel-Datei auf!"), std::string::npos)
        << r.screen;
    EXPECT_EQ(r.screen.find("Habe erfolgreich"), std::string::npos) << r.screen;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(work.path)) files.push_back(e.path().filename().string());
    // Only the source may be left, which rules out a settings file as well as a pager file under
    // some other name.
    EXPECT_EQ(files, std::vector<std::string>{"t.txt"});
  }
  // The name that the DOS rules would make of /dev/full, outside the work folder and so not seen
  // by the listing above.
  EXPECT_FALSE(fs::exists("/dev/FULL.COM"));
}

TEST_F(Conversion, InteractiveRunIsOfferedAgainNextTime) {
  // The tab checks that stops are counted from the start of the text and not from the edge of the
  // record. Ctrl-Y is sent before the 3 because the margin field already offers a value.
  work.write("text.txt", "a\tb\r\n");
  // Source, target, margin 3; text colour one to the left (15 -> 14); status colour as offered.
  RunResult r = run({}, {"text.txt" + kEnter + "out" + kEnter + kCtrlY + "3" + kEnter, kLeft, kEnter, kEnter});
  ASSERT_EQ(r.code, 0) << r.screen;
  std::string pager = work.read("OUT.COM");
  EXPECT_EQ(records(pager), rec("a       b", 3));  // b on the stop at column 9 of the text
  // The two colours lie inside the stub, at offsets 8 and 9, where records() does not look. 0x0E
  // is the 14 chosen with the left arrow, 0x70 the status colour taken as offered. The size test
  // keeps the check to stubs that reach that far.
  if (stub().size() > 9) {
    EXPECT_EQ(static_cast<unsigned char>(pager[8]), 0x0E);
    EXPECT_EQ(static_cast<unsigned char>(pager[9]), 0x70);
  }
  std::string cfg = work.read("KALVISTO.CFG");
  ASSERT_EQ(cfg.size(), 163u);
  // The first byte is the length of the source name, which follows it. With a length of 30 the
  // name fills bytes 1 to 30 and its last nine start at 1 + 30 - 9 = 22. Only that tail is fixed,
  // since the folder varies.
  EXPECT_EQ(cfg.substr(1 + static_cast<unsigned char>(cfg[0]) - 9, 9), "\\TEXT.TXT");
  // The target has its own length byte at offset 80 and is kept without the COM that the written
  // file gets. The single-byte settings start at 160 with the margin.
  EXPECT_EQ(cfg.substr(80, 4), std::string("\x03OUT", 4));
  EXPECT_EQ(cfg[160], 3);
  EXPECT_EQ(static_cast<unsigned char>(cfg[161]), 0x0E);

  // Everything confirmed with Enter; the old pager file may go.
  work.write("text.txt", "neu\r\n");
  r = run({}, {kEnter + kEnter + kEnter, kEnter, kEnter, "J"});
  ASSERT_EQ(r.code, 0) << r.screen;
  // No key typed a margin in this run, so the 3 can only come from the settings file.
  EXPECT_EQ(records(work.read("OUT.COM")), rec("neu", 3));
}

TEST_F(Conversion, OneOrThreeParametersAskForTheTarget) {
  work.write("p.txt", "p\r\n");
  RunResult r = run({"p.txt"}, {"eins" + kEnter + kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_TRUE(fs::exists(work / "EINS.COM"));
  // The target field offers the last target, EINS: Ctrl-Y clears it.
  r = run({"p.txt", "nicht.com", "drei"}, {kCtrlY + "drei" + kEnter + kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_TRUE(fs::exists(work / "DREI.COM"));
  // With three names the second is not taken as the target; only the name typed in the field
  // counts.
  EXPECT_FALSE(fs::exists(work / "NICHT.COM"));
}

TEST_F(Conversion, TheEncodingGivenDecidesAndIsNoFileName) {
  // The literal is split because a hex escape takes in every hex digit that follows, and "e" is
  // one.
  work.write("win.txt", "Gr\xFC\xDF" "e\r\n");
  // The same bytes read in different ways. As Windows-1252, FC and DF are ü and ß, which code page
  // 437 holds as 81 and E1. Read as cp437 they pass unchanged, and the report has no line about
  // it. In UTF-8 both are invalid, and each becomes a question mark. The report repeats an
  // encoding as it was typed.
  struct {
    std::vector<std::string> args;
    std::string record;
    std::string read_as;  // the report's line, or empty when it has none
  } cases[] = {
      {{"win.txt", "a.com"}, rec("Gr\x81\xE1" "e"), "Gelesen als: Windows-1252"},
      {{"-e", "latin1", "win.txt", "a.com"}, rec("Gr\x81\xE1" "e"), "Gelesen als: latin1"},
      {{"win.txt", "--encoding=cp437", "a.com"}, rec("Gr\xFC\xDF" "e"), ""},
      {{"--encoding", "ISO-8859-15", "win.txt", "a.com"}, rec("Gr\x81\xE1" "e"), "Gelesen als: ISO-8859-15"},
      {{"win.txt", "a.com", "-eutf-8"}, rec("Gr??e"), "Gelesen als: utf-8"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // Without this the next case would meet an existing target and the overwrite question, for
    // which no key is supplied.
    fs::remove(work / "A.COM");
    RunResult r = run(c.args, {kEnter});
    ASSERT_EQ(r.code, 0) << r.screen;
    EXPECT_EQ(records(work.read("A.COM")), c.record);
    if (c.read_as.empty()) {
      EXPECT_EQ(r.screen.find("Gelesen als"), std::string::npos) << r.screen;
    } else {
      EXPECT_NE(r.screen.find("bytes lang!\n" + c.read_as + "\n"), std::string::npos) << r.screen;
    }
  }
  // With -e and one name the target is still asked for.
  RunResult r = run({"-e", "cp437", "win.txt"}, {kCtrlY + "ziel" + kEnter + kEnter});
  EXPECT_EQ(r.code, 0) << r.screen;
  EXPECT_TRUE(fs::exists(work / "ZIEL.COM"));
  // The value after -e must not be counted as a file name.
  EXPECT_FALSE(fs::exists(work / "CP437.COM"));
}

TEST_F(Conversion, AnUnknownEncodingEndsBeforeAnythingHappens) {
  work.write("a.txt", "a\r\n");
  // Both ways of writing the option, one with a target and one without: the error has to come
  // before the target is asked for.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-e", "klingonisch", "a.txt", "a"},
                                               std::vector<std::string>{"a.txt", "--encoding=klingonisch"}}) {
    ProcessRun run;
    run.program = kOut / "kalvisto";
    run.args = args;
    run.cwd = work.path;
    run.env = {"PATH=" + kOut.string() + ":/usr/bin:/bin", "TERM=dumb", "HOME=" + work.path.string()};
    run.errors_too = true;
    ProcessResult p = run_process(run);
    EXPECT_EQ(p.code, 1);
    // The whole output is compared, so nothing of the title or the fields may appear before the
    // message.
    EXPECT_EQ(p.output, "kalvisto: klingonisch: unbekannte Kodierung\n");
    EXPECT_FALSE(fs::exists(work / "A.COM"));
    EXPECT_FALSE(fs::exists(work / "KALVISTO.CFG"));
  }
}

TEST_F(Conversion, TheReportTellsOfLinesLaidOutAnew) {
  // With a margin of 1 a record has room for 79 characters. The lines of 100 break into 79 and 21.
  // The line of 80 does not fit behind the margin but fills a record exactly, so it stays whole
  // without one and still counts as the third line laid out anew.
  work.write("lang.txt", std::string(100, 'a') + "\n" + std::string(80, 'b') + "\n" + std::string(100, 'c') + "\nkurz\n");
  RunResult r = run({"lang.txt", "lang"}, {kEnter});
  ASSERT_EQ(r.code, 0) << r.screen;
  EXPECT_NE(r.screen.find("bytes lang!\nUmbrochen: 3 Zeilen\nProgramm Kalvisto beendet!"), std::string::npos) << r.screen;
  EXPECT_EQ(records(work.read("LANG.COM")), rec(std::string(79, 'a')) + rec("aaaaaaaaaaaaaaaaaaaaa") + std::string(80, 'b') +
                                                  rec(std::string(79, 'c')) + rec("ccccccccccccccccccccc") + rec("kurz"));
  work.write("kurz.txt", "kurz\n");
  r = run({"kurz.txt", "kurz"}, {kEnter});
  // When no line was changed the report leaves the line out instead of giving a count of zero.
  EXPECT_EQ(r.screen.find("Umbrochen"), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace kal::test
