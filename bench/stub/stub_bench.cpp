// Reports the pager stub's size and the instructions it runs: at start-up,
// for one full page (PgDn) and for one scroll step (a line down, a line up).
// Each count runs from the key's arrival to the wait for the next key, so it
// includes the key lookup and the status line. Counts come from the
// emulated 8086; an instruction with a REP prefix counts once per repetition.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "stub/pager_file.h"
#include "support/dos_emulator.h"

using namespace kal::test;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bench_stub: %s\n", what);
  std::exit(1);
}

std::uint64_t step(DosEmulator& pc, KeyStroke k) {
  pc.press(k);
  if (pc.run() != Stop::waiting_for_key) fail("the stub did not come back to its key wait");
  return pc.instructions();
}

void report(const char* form, const Bytes& file, int lines) {
  DosEmulator pc;
  if (!pc.load(file)) fail(pc.load_error().c_str());
  if (pc.run() != Stop::waiting_for_key) fail(pc.fault().c_str());
  std::uint64_t start = pc.instructions();
  std::uint64_t page = step(pc, key::page_down);
  std::uint64_t down = step(pc, key::down);
  std::uint64_t up = step(pc, key::up);
  std::printf("%-4s %5d lines: start-up %9llu   full page %6llu   line down %6llu   line up %6llu\n", form, lines,
              static_cast<unsigned long long>(start), static_cast<unsigned long long>(page),
              static_cast<unsigned long long>(down), static_cast<unsigned long long>(up));
}

}  // namespace

int main() {
  try {
    Bytes stub = pager_stub();
    std::printf("pager stub: %zu bytes\n", stub.size());
    std::printf("instructions of the emulated 8086:\n");
    for (int lines : {130, 800}) report("COM", pager_file(PagerText{numbered_lines(lines)}), lines);
    report("EXE", mz_from_com(pager_file(PagerText{numbered_lines(5000)})), 5000);
  } catch (const std::exception& e) {
    fail(e.what());
  }
  return 0;
}
