// Signals reach the program only at its safe points: a resize redraws, a
// stop signal ends the program as Ctrl-Break; real delays draw first and
// are cut short by a break.
#include "platform/terminal/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/console.h"
#include "platform/host_clock.h"
#include "platform/temporaries.h"
#include "platform/terminal/input_waiter.h"
#include "platform/terminal/speaker.h"
#include "support/fake_pc.h"
#include "support/temp_dir.h"

namespace kal {
namespace {

TEST(HostSignals, ResizeIsServedAtTheSafePoint) {
  host::install_signals();
  int redraws = 0;
  host::set_resize_handler([&] { ++redraws; });
  ::raise(SIGWINCH);
  EXPECT_EQ(redraws, 0);  // never in the handler itself
  host::service();
  EXPECT_EQ(redraws, 1);
  host::service();
  EXPECT_EQ(redraws, 1);
  host::set_resize_handler(nullptr);
}

TEST(HostSignals, StopSignalsEndTheProgramAsCtrlBreak) {
  host::install_signals();
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    test::FakePc fake;
    host::arm_break(true);
    ::raise(sig);
    int code = fake.run([] {
      host::service();
      ADD_FAILURE() << "went on after the break";
    });
    host::arm_break(false);
    EXPECT_EQ(code, kBreakExitCode) << sig;
  }
}

TEST(HostSignals, ASignalThatEndsTheProcessRemovesItsTemporaryFiles) {
  // A signal whose default ends the process, and a second stop signal
  // while the first waits for its safe point: no unwinding takes the
  // files away, so the handler does.
  for (int second_stop : {0, 1}) {
    test::TempDir dir(false);
    const std::string temp = (dir / ".kalvisto-test").string(), kept = (dir / "KEPT.COM").string();
    pid_t pid = fork();
    if (pid == 0) {
      host::install_signals();
      test::TempDir::write_file(temp, "half a file");
      test::TempDir::write_file(kept, "the user's");
      host::keep_temporary(temp);
      if (second_stop) {
        host::arm_break(true);
        ::raise(SIGTERM);
        ::raise(SIGTERM);
      } else {
        ::raise(SIGUSR1);
      }
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(second_stop ? WIFEXITED(status) && WEXITSTATUS(status) == kBreakExitCode
                            : WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1)
        << status;
    EXPECT_FALSE(std::filesystem::exists(temp)) << second_stop;
    EXPECT_TRUE(std::filesystem::exists(kept)) << second_stop;
  }
}

TEST(HostSignals, AnEndingSignalWaitsWhileATemporaryNameIsHeldAndEndsTheProcessAfter) {
  // A new file linked in under a temporary name and renamed over its
  // target at once: the signal that comes between ends the process only
  // once the name is gone, with the new file in its place. The steps run
  // in a process of their own, started afresh, as a run is: here another
  // test may have had the handlers installed already.
  if (const char* in = std::getenv("KALVISTO_TEST_HELD_IN")) {
    const std::string temp = std::string(in) + "/.kalvisto-test", target = std::string(in) + "/ONE.COM";
    host::install_signals();
    {
      host::EndSignalsHeld held;
      host::keep_temporary(temp);
      test::TempDir::write_file(temp, "the new file");
      ::raise(SIGUSR1);
      if (::rename(temp.c_str(), target.c_str()) != 0) _exit(2);
      host::forget_temporary(temp);
    }
    _exit(0);  // not reached: the signal ends the process when the hold does
  }
  test::TempDir dir(false);
  pid_t pid = fork();
  if (pid == 0) {
    ::setenv("KALVISTO_TEST_HELD_IN", dir.path.c_str(), 1);
    const std::string filter = "--gtest_filter=HostSignals.AnEndingSignalWaitsWhileATemporaryNameIsHeldAndEndsTheProcessAfter";
    ::execl("/proc/self/exe", "test_terminal", filter.c_str(), static_cast<char*>(nullptr));
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << status;
  EXPECT_FALSE(std::filesystem::exists(dir / ".kalvisto-test"));
  EXPECT_EQ(test::TempDir::read_file(dir / "ONE.COM"), "the new file");
}

// A waiter without input, as a delay sleeps in it, with a console whose
// display counts the drawings.
struct Drawn {
  struct Counting : Display {
    int draws = 0;
    void flush(const Console&) override { ++draws; }
  } display;
  Console con;
  InputWaiter input{-1};
  Drawn() {
    con.attach(&display, nullptr);
    input.draws(con);
  }
};

TEST(HostSignals, DelayDrawsFirstWaitsAndEndsOnBreak) {
  host::install_signals();
  Drawn drawn;
  HostClock clock(drawn.input);
  std::uint64_t start = clock.now_ms();
  clock.delay(30);
  EXPECT_GE(clock.now_ms() - start, 30u);
  EXPECT_EQ(drawn.display.draws, 1);

  // A SIGINT in the middle of a long delay wakes it through the self-pipe.
  test::FakePc fake;
  host::arm_break(true);
  start = clock.now_ms();
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGINT);
  });
  EXPECT_EQ(fake.run([&] { clock.delay(5000); }), kBreakExitCode);
  sender.join();
  host::arm_break(false);
  EXPECT_LT(clock.now_ms() - start, 1000u);
}

// A tone that nobody hears needs no waiting; silence and other waits do.
TEST(HostClock, TheWaitOfASilentToneTakesNoTime) {
  host::install_signals();
  HostSpeaker speaker(-1);  // plain mode: nothing can sound
  EXPECT_FALSE(speaker.audible());
  Drawn drawn;
  HostClock clock(drawn.input);
  clock.silent_tone = [&] { return speaker.silent_tone(); };
  int& draws = drawn.display.draws;
  std::uint64_t start = clock.now_ms();
  speaker.sound(1760);
  clock.delay(3000);
  speaker.nosound();
  EXPECT_LT(clock.now_ms() - start, 1000u);
  EXPECT_EQ(draws, 0);
  clock.delay(30);
  EXPECT_GE(clock.now_ms() - start, 30u);
  EXPECT_EQ(draws, 1);
}

}  // namespace
}  // namespace kal
