#include "selftest/virus_listing.h"

#include "platform/pc.h"
#include "selftest/virus_table.h"
#include "util/format.h"

namespace kal {

namespace {

constexpr int kRowsPerPage = 20;

// Waits for the printer question's answer: y or n in either case, nothing
// else (Enter, Escape, the scan code of an extended key unless it reads as
// a letter) counts. Input that has ended for good answers "N".
char printer_answer() {
  for (;;) {
    if (pc().kbd.ended()) return 'N';
    pc().con.flush();
    std::uint8_t c = upcase(pc().kbd.read_key());
    if (c == 'Y' || c == 'N') return static_cast<char>(c);
  }
}

}  // namespace

Str virus_listing_row(int entry) {
  return pad_right(kVirusNames[entry - 1], 40) +
         right_align(format_long(kVirusSizes[entry - 1]), 7);
}

void virus_listing() {
  Console& con = pc().con;
  Dos& dos = pc().dos;
  // Rows of the screen not yet written out: in plain mode each full screen
  // goes to stdout before its pause, so the listing can be saved or piped.
  // What stood on the screen before the listing belongs to its first one.
  int new_rows = con.where_y() - 1;
  auto write_out = [&] {
    pc().display.write_out(con, new_rows);
    new_rows = 0;
  };
  con.writeln();
  con.writeln("Listing of all supported viruses.");
  con.write("Listing to printer (y/N) ");
  bool to_printer = printer_answer() == 'Y';
  con.writeln();
  new_rows += 3;
  // The question's screen goes out before the rows below it push it away.
  write_out();

  // The printer's failures are never fetched: the pending I/O result then
  // silences every text write, the screen's included, and the listing runs
  // through to its end without showing anything.
  DosFile printer;
  if (to_printer) {
    dos.bind(printer, "LPT1");
    dos.create_text(printer);
  }
  auto line = [&](const Str& s) {
    if (to_printer) {
      dos.writeln_text(printer, s);
    } else {
      con.writeln(s);
      ++new_rows;
    }
  };

  Str rule = Str::of('-', to_printer ? 57 : 56);
  line({});
  line(to_printer ? Str("Virus [NAME]                  Increrase in programs size:")
                  : Str("Virus [NAME]                  Increase in programs size:"));
  line(rule);
  line({});
  for (int i = 1; i <= kVirusCount; ++i) {
    line(virus_listing_row(i));
    if (!to_printer && i % kRowsPerPage == 0) {
      // The next row is longer than the prompt and writes over it.
      con.write("Press any key to continue...");
      write_out();
      con.flush();
      pc().kbd.read_key();
      con.gotoxy(1, con.where_y());
    }
  }
  line(rule);
  line("TOTAL: " + decimal(kVirusCount) + " viruses!");
  line({});
  if (to_printer) dos.close(printer);
  write_out();
}

}  // namespace kal
