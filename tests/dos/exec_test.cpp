// Starting programs: the command interpreter's "/C" tail, arguments that
// hold blanks, quotes and ";", no shell anywhere, and the child's output
// and return code. Also the printer, which feeds the host's spooler.
#include <sys/wait.h>

#include <chrono>

#include "dos/dos_fixture.h"
#include "platform/program_end.h"

namespace kal::test {
namespace {

class ExecTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    // The child writes each argument it got on a line of its own.
    script("child.sh",
           "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.out\n"
           "echo out\necho err >&2\nexit 3\n");
    dos.output_sink = [this](const std::string& s) { shown += s; };
  }
  void script(const std::string& name, const std::string& body) {
    write(name, "#!/bin/sh\n" + body);
    fs::permissions(dir_ / name, fs::perms::owner_all);
  }
  Str child() { return dos_dir() + Str("\\CHILD.SH"); }
  std::string shown;
};

TEST_F(ExecTest, InterpreterTailRunsTheProgramDirectly) {
  ScopedEnv no_comspec("COMSPEC", nullptr);
  Str interp = dos.getenv("COMSPEC");
  ASSERT_EQ(dos.exec(interp, "/C " + child() + " one  two>nul"), 0);
  EXPECT_EQ(dos.child_exit_code(), 3);
  EXPECT_EQ(read("args.out"), "[one]\n[two]\n");
  EXPECT_EQ(shown, "err\n");  // ">nul" takes the standard output only

  shown.clear();
  ASSERT_EQ(dos.exec(interp, "/c " + child()), 0);
  EXPECT_EQ(read("args.out"), "");
  EXPECT_EQ(shown, "out\nerr\n");
}

TEST_F(ExecTest, NoCharacterOfANameStartsAnotherCommand) {
  const std::string nasty = "my \"odd\"; name & $(touch pwned) `touch pwned2` | x > y.txt";
  Str tail = "/C " + child() + " " + Dos::quoted(Str(std::string_view(nasty))) + " plain;word&x>nul";
  ScopedEnv comspec("COMSPEC", "/bin/sh");  // whatever the host names, it is not run
  ASSERT_EQ(dos.exec("/bin/sh", tail), 0);
  EXPECT_EQ(dos.child_exit_code(), 3);
  EXPECT_EQ(read("args.out"), "[" + nasty + "]\n[plain;word&x]\n");
  EXPECT_FALSE(exists("pwned"));
  EXPECT_FALSE(exists("pwned2"));
  EXPECT_FALSE(exists("y.txt"));
}

TEST_F(ExecTest, ProgramsStartedByName) {
  // Directly, with the tail as its arguments.
  ASSERT_EQ(dos.exec(child(), "a \"b c\" \"say \"\"hi\"\"\""), 0);
  EXPECT_EQ(read("args.out"), "[a]\n[b c]\n[say \"hi\"]\n");
  // A plain name: the current directory first, without regard to case.
  ASSERT_EQ(dos.exec(Dos::kBuiltinInterpreter, "/C CHILD.SH x"), 0);
  EXPECT_EQ(read("args.out"), "[x]\n");
  // Then along the host PATH.
  fs::create_directory(dir_ / "bin");
  fs::rename(dir_ / "child.sh", dir_ / "bin" / "child.sh");
  ScopedEnv path("PATH", (dir_ / "bin").c_str());
  ASSERT_EQ(dos.exec(Dos::kBuiltinInterpreter, "/C child.sh y"), 0);
  EXPECT_EQ(read("args.out"), "[y]\n");
}

TEST_F(ExecTest, ProgramsThatCannotStart) {
  write("plain.txt", "not a program");
  fs::create_directory(dir_ / "tool.exe");  // a directory is no program
  struct Case {
    std::string program;
    int result;
  };
  const Case cases[] = {
      {"NOSUCH.EXE", kErrFileNotFound},
      {"NODIR\\X.EXE", kErrFileNotFound},
      {"TOOL.EXE", kErrFileNotFound},
      {"PLAIN.TXT", kErrAccessDenied},  // not executable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(dos.exec(Dos::kBuiltinInterpreter, Str(std::string_view("/C " + c.program))), c.result);
    EXPECT_NE(dos.child_exit_code(), 0);
    EXPECT_EQ(dos.exec(Str(std::string_view(c.program)), ""), c.result);
  }
  EXPECT_EQ(dos.exec(Dos::kBuiltinInterpreter, "no switch"), kErrFileNotFound);
}

TEST_F(ExecTest, AProgramEndWhileAChildRunsStopsTheChild) {
  script("slow.sh", "echo first\nsleep 20\necho late > late.out\n");
  dos.output_sink = [](const std::string&) { throw ProgramEnd{255}; };
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_THROW(dos.exec(dos_dir() + Str("\\SLOW.SH"), ""), ProgramEnd);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);  // reaped, no child left behind
  EXPECT_FALSE(exists("late.out"));
}

class PrinterTest : public ExecTest {
 protected:
  // Prints through a spooler named lp in the temporary directory.
  void spooler(const std::string& body) {
    fs::create_directory(dir_ / "spool");
    write("spool/lp", "#!/bin/sh\n" + body);
    fs::permissions(dir_ / "spool" / "lp", fs::perms::owner_all);
  }
  int print(const std::vector<std::string>& lines) {
    DosFile lpt;
    dos.bind(lpt, "LPT1");
    dos.create_text(lpt);
    EXPECT_EQ(dos.peek_io_result(), 0);
    for (const auto& l : lines) dos.writeln_text(lpt, Str(std::string_view(l)));
    dos.close(lpt);
    return dos.io_result();
  }
};

TEST_F(PrinterTest, LinesGoToTheSpooler) {
  spooler("/bin/cat > printed.out\n");
  ScopedEnv path("PATH", (dir_ / "spool").c_str());
  EXPECT_EQ(print({"Zeile 1", "Zeile 2"}), 0);
  EXPECT_EQ(read("printed.out"), "Zeile 1\r\nZeile 2\r\n");
}

TEST_F(PrinterTest, ASpoolerThatRefusesIsAWriteFault) {
  spooler("exit 1\n");
  ScopedEnv path("PATH", (dir_ / "spool").c_str());
  // Enough lines that some writes meet the closed socket: no SIGPIPE.
  EXPECT_EQ(print(std::vector<std::string>(2000, std::string(200, 'x'))), 160);
}

TEST_F(PrinterTest, WithoutASpoolerThePrinterIsSwitchedOff) {
  fs::create_directory(dir_ / "empty");
  ScopedEnv path("PATH", (dir_ / "empty").c_str());
  DosFile lpt;
  dos.bind(lpt, "LPT1");
  dos.create_text(lpt);
  EXPECT_EQ(dos.io_result(), 0);
  dos.writeln_text(lpt, "Zeile");
  EXPECT_EQ(dos.io_result(), 160);
  dos.close(lpt);
  EXPECT_EQ(dos.io_result(), 0);
}

}  // namespace
}  // namespace kal::test
