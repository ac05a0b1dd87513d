// Reports the pager stub's size and the instructions it runs, each beside
// its limit: a page redraw (PgDn) under 8,000, a search under 1,500 per
// record searched, the file reads included; and the instructions of a
// scroll step (a line down, a line up) and of the start-up.
//
// Each count runs from the key's arrival to the wait for the next key, so
// it includes the key lookup and the status line. Counts come from the
// emulated 8086; an instruction with a REP prefix counts once per
// repetition. The DOS and BIOS calls themselves cost nothing there; on a
// real machine a read of the cache (16 KB) comes on top, once in about
// 100 records.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "stub/pager_file.h"
#include "support/dos_emulator.h"

using namespace kal::test;

namespace {

constexpr std::uint64_t kPageLimit = 8000, kRecordLimit = 1500;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_stub: %s\n", what.c_str());
  std::exit(1);
}

std::uint64_t step(DosEmulator& pc, KeyStroke k) {
  pc.press(k);
  if (pc.run() != Stop::waiting_for_key) fail("the stub did not come back to its key wait");
  return pc.instructions();
}

void start(DosEmulator& pc, const Bytes& file) {
  if (!pc.load(file)) fail(pc.load_error());
  if (pc.run() != Stop::waiting_for_key) fail(pc.fault());
}

// Lines of German words of varying length, like a letter or a manual.
std::vector<std::string> prose(int n) {
  const char* words[] = {"Die ",    "Datei ",  "wird ",   "nun ",     "gepackt, ", "und ",    "der ",
                         "Text ",   "bleibt ", "lesbar. ", "Kalvisto ", "zeigt ",   "jede ",   "Zeile ",
                         "an. ",    "Haus ",   "17 ",     "eine ",    "Seite ",    "mit ",    "einem ",
                         "Fenster ", "ohne ",  "Ende ",   "Anfang ",  "\x84rger ", "\x9A" "ber ", "Stra\xE1" "e "};
  std::mt19937 g(7);
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) {
    std::string line;
    int target = static_cast<int>(g() % 76);
    while (static_cast<int>(line.size()) < target) line += words[g() % std::size(words)];
    v.push_back(line);
  }
  return v;
}

void moves(const char* form, const Bytes& file, long lines, int rows = 25, DosOptions options = {}) {
  DosEmulator pc(options);
  if (rows != 25) pc.poke(0x40, 0x84, static_cast<std::uint8_t>(rows - 1));
  start(pc, file);
  std::uint64_t startup = pc.instructions();
  std::uint64_t down = step(pc, key::down);
  std::uint64_t up = step(pc, key::up);
  // The most a page costs over several, some of which refill the cache.
  std::uint64_t page = 0;
  for (int i = 0; i < 12; ++i) page = std::max(page, step(pc, key::page_down));
  std::printf("%-5s %7ld lines %2d rows: start-up %8llu  page %6llu (limit %llu)  line down %6llu  line up %6llu\n",
              form, lines, rows, static_cast<unsigned long long>(startup), static_cast<unsigned long long>(page),
              static_cast<unsigned long long>(kPageLimit), static_cast<unsigned long long>(down),
              static_cast<unsigned long long>(up));
}

// A term that is not in the text, searched from the top: every record
// after the top line is searched.
void search(const char* form, const Bytes& file, long lines, const std::string& term, const char* what,
            DosOptions options = {}) {
  DosEmulator pc(options);
  start(pc, file);
  step(pc, {'/', 0x35});
  for (unsigned char c : term) step(pc, {c, 0});
  std::uint64_t n = step(pc, key::enter);
  std::printf("%-5s %7ld lines: search %-26s %5llu per record (limit %llu)\n", form, lines, what,
              static_cast<unsigned long long>(n / static_cast<std::uint64_t>(lines - 1)),
              static_cast<unsigned long long>(kRecordLimit));
}

}  // namespace

int main() {
  try {
    Bytes stub = pager_stub();
    std::printf("pager stub: %zu bytes (limit 2560)\n", stub.size());
    std::printf("instructions of the emulated 8086:\n");
    moves("COM", pager_file(PagerText{numbered_lines(130)}), 130);
    moves("COM", pager_file(PagerText{numbered_lines(700)}), 700);
    moves("file", pager_file(PagerText{numbered_lines(3000)}), 3000);
    moves("file", pager_file(PagerText{numbered_lines(100000)}), 100000);
    moves("EXE", mz_from_com(pager_file(PagerText{numbered_lines(5000)})), 5000);
    moves("long", written_pager_file(PagerText{numbered_lines(3000)}), 3000);
    moves("long", written_pager_file(PagerText{numbered_lines(100000)}), 100000);
    moves("DOS 6", written_pager_file(PagerText{numbered_lines(3000)}), 3000, 25, ms_dos_loader());
    moves("DOS 2", written_pager_file(PagerText{numbered_lines(3000)}), 3000, 25, dos2_loader());
    moves("file", pager_file(PagerText{numbered_lines(3000)}), 3000, 43);
    moves("file", pager_file(PagerText{numbered_lines(3000)}), 3000, 50);

    PagerText letter{prose(3000)};
    search("file", pager_file(letter), 3000, "Zwetschge", "(rare first letter)");
    search("file", pager_file(letter), 3000, "ergebnislos", "(first letter e)");
    search("file", pager_file(letter), 3000, "Seitenende", "(first word in the text)");
    search("EXE", mz_from_com(pager_file(letter)), 3000, "ergebnislos", "(first letter e)");
    search("long", written_pager_file(letter), 3000, "ergebnislos", "(first letter e)");
  } catch (const std::exception& e) {
    fail(e.what());
  }
  return 0;
}
