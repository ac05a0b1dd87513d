#pragma once
// What a DOS file variable holds on the host: the descriptor, the open mode
// and, for text files, the buffer that keeps a long conversion fast.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/uncleared.h"

namespace kal {

struct DosFile::Impl {
  enum class Mode { kClosed, kRecord, kTextIn, kTextOut };
  // kPrinterOff: LPT1 without a spooler, a printer that is switched off.
  // kStream: the standard input or output, read or written once.
  enum class Kind { kFile, kNull, kPrinter, kPrinterOff, kStream };
  static constexpr std::size_t kTextBuffer = 64 * 1024;

  Mode mode = Mode::kClosed;
  Kind kind = Kind::kFile;
  int fd = -1;
  int record_size = 128;
  pid_t spooler = -1;

  // Text input: buf[pos, len) not yet read; at_end once the host said so.
  // Text output: buf[0, len) not yet written. Nothing else of it is read,
  // so it is not cleared: a short file touches only its first page.
  UnclearedVector<char> buf;
  std::size_t pos = 0, len = 0;
  bool at_end = false;

  // A new file that is to replace another (Dos::create_replacing): the
  // host path it takes when committed, and its temporary name on the host,
  // empty while it has none (an unnamed file). Closed without the commit,
  // it is dropped.
  bool replacing = false;
  bool older_file = false;  // a file of that name was there when it was opened
  std::string replaces;
  std::string temp;

  ~Impl() { close(); }

  // Each returns 0 or the DOS code of its failure.
  int fill();                                // text input: the next bytes
  int put(const char* data, std::size_t n);  // all n bytes to the host
  int flush();                               // text output buffer
  int close();
};

// LPT1: the host's print spooler behind a socket, or a switched-off printer.
void open_printer(DosFile::Impl& f);
int printer_write(DosFile::Impl& f, const char* data, std::size_t n);
int printer_close(DosFile::Impl& f);

}  // namespace kal
