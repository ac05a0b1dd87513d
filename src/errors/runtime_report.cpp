#include "errors/runtime_report.h"

#include <cstdint>

#include "platform/pc.h"
#include "screen/colours.h"
#include "screen/palette.h"
#include "screen/line_input.h"
#include "screen/windows.h"
#include "util/format.h"

// How this machine fills the report's addresses, which on the PC are
// segment:offset pairs of the program image:
// - Addresses are model addresses, linear as the heap model counts them
//   (the heap begins at Heap::kOrigin), shown as normalised pointers:
//   segment = address / 16, offset = address mod 16. The heap origin
//   reads 1000:0000; a failed heap allocation (fault 203) is reported at
//   the heap pointer, so its error address and "Heap pointer at" agree.
// - "System abandoned, PC: $": the first group is the program segment,
//   taken as the segment where the program's memory (the heap model)
//   begins, 1000; the second is the word the ending call left,
//   ExitState::caller_word (0000 after a plain halt).
// - Every window error (codes 1 to 4) stays silent here, code 4 included:
//   the window error has already said what went wrong, and the report
//   would only wipe that message.

namespace kal {

// The exit procedure that was first before the report's handler went in.
struct ReportChain {
  ExitProc previous_head = nullptr;
};

namespace {

Str pointer_text(std::uint32_t linear) {
  return hex_digits((linear >> 4) & 0xFFFF, 4) + ':' + hex_digits(linear & 0xF, 4);
}

std::uint16_t program_segment() { return static_cast<std::uint16_t>(Heap::kOrigin >> 4); }

// The chain holds host procedures; a non-empty head is shown in the
// program segment with the procedure's low address bits as the offset.
Str chain_text(ExitProc head) {
  if (!head) return pointer_text(0);
  auto bits = reinterpret_cast<std::uintptr_t>(head);
  return hex_digits(program_segment(), 4) + ':' + hex_digits(bits & 0xFFFF, 4);
}

bool silent(int code) {
  if (code <= 3 || code == kBreakExitCode) return true;
  return code == last_window_error();
}

}  // namespace

Str fault_text(int code) {
  switch (code) {
    case 4: return "Too many open files (no handles left).";
    case 5: return "File Access denied.";
    case 6: return "Invalid handle.";
    case 7: return "Memory control blocks destroyed";
    case 8: return "Insufficient memory";
    case 9: return "Invalid memory block address.";
    case 10: return "Invalid environment.";
    case 11: return "Invalid format.";
    case 12: return "Invalid access code mode.";
    case 13: return "Invalid data.";
    case 14: return "Error !";
    case 15: return "Invalid drive was specified.";
    case 16: return "Attempt to remove current directory.";
    case 17: return "Not same device, can not rename.";
    case 18: return "No more files.";
    case 100: return "Disk read error!";
    case 101: return "Disk write error!";
    case 102: return "File is not assigned!";
    case 103: return "File is not open!";
    case 104: return "File is not open for input!";
    case 105: return "File is not open for output!";
    case 106: return "Invalid numeric format!";
    case 150: return "Disk is write protected!!!";
    case 151: return "Unknown Unit!";
    case 152: return "Drive is not ready!";
    case 153: return "Unknown Dos-Command!";
    case 154: return "Crosscheck error in data!";
    case 156: return "Disk seek error!";
    case 157: return "Unknown media type!";
    case 158: return "Can`t find sector";
    case 159: return "Printer is out of paper!";
    case 160: return "Disk write fault";
    case 161: return "Disk read fault!";
    case 162: return "Undefinded Hardware failure!";
    case 200: return "Division by zero!";
    case 201: return "Range check error!";
    case 202: return "Stack overflow error!";
    case 203: return "Heap overflow error! Not enough memory!";
    case 208: return "Overlay manager is not installed!";
    case 209: return "Overlay file read error - File is damaged!";
    default: break;
  }
  if (code >= 19 && code <= 99) return "Unknown DOS error!";
  if (code >= 107 && code <= 149) return "Unknown File error!";
  if (code >= 163 && code <= 199) return "Unknown Critical Error!";
  if (code >= 210 && code <= 254) return "Unknown Fatal error!";
  return {};  // 155, 204 to 207, 256 and above
}

void install_exit_handler() {
  ExitState& e = pc().exit;
  pc().records.report_chain.get().previous_head = e.exit_proc;
  e.exit_proc = exit_handler;
}

void exit_handler() {
  Pc& m = pc();
  const int code = m.exit.exit_code;
  if (silent(code)) {
    m.exit.exit_proc = m.records.report_chain.get().previous_head;
    return;
  }
  // A file error still held in the I/O result would swallow every line
  // of the report, so it is taken out first.
  m.dos.clear_io_result();
  Console& con = m.con;
  con.set_colour_text_mode();
  con.writeln();
  set_colours(palette::kRuntimeReport);
  con.writeln("Morlan M4-Compiler v[1.1]: RunTime Error " + decimal(code) + " at " +
              pointer_text(m.exit.error_addr));
  const Str text = fault_text(code);
  con.writeln("Typ of error: " + text);
  if (!text.empty()) con.writeln();
  con.writeln("System abandoned, PC: $" + hex_digits(program_segment(), 4) + ':' +
              hex_digits(m.exit.caller_word, 4));
  con.writeln("Exit procedurechain : $" + chain_text(m.exit.exit_proc));
  con.writeln("Heap origin at      : $" + pointer_text(m.heap.origin()));
  con.writeln("Heap pointer at     : $" + pointer_text(m.heap.top()));
  con.writeln("Max. free memory    : " + decimal(m.heap.max_avail()));
  con.writeln();
  con.write(Str("Hit the [ENTER] key to quit to system."));
  set_colours(palette::kRuntimeReportAnswer);
  read_line();
  con.writeln();
  halt(3);
}

}  // namespace kal
