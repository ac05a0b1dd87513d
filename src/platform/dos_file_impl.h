#pragma once
// What a DOS file variable holds on the host: the descriptor, the open mode
// and, for text files, the buffer that keeps a long conversion fast.
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/dos.h"
#include "platform/write_behind.h"

namespace kal {

struct DosFile::Impl {
  enum class Mode { kClosed, kRecord, kTextIn, kTextOut };
  // kPrinterOff: LPT1 without a spooler, a printer that is switched off.
  enum class Kind { kFile, kNull, kPrinter, kPrinterOff };
  static constexpr std::size_t kTextBuffer = 64 * 1024;

  Mode mode = Mode::kClosed;
  Kind kind = Kind::kFile;
  int fd = -1;
  int record_size = 128;
  pid_t spooler = -1;

  // Text input: buf[pos, len) not yet read; at_end once the host said so.
  // Text output: buf[0, len) not yet written.
  std::vector<char> buf;
  std::size_t pos = 0, len = 0;
  bool at_end = false;
  Str line;  // a text line that did not lie whole in buf
  // A file that grows by large block writes has its disk space reserved
  // ahead, up to this offset; close gives back what was not written.
  off_t reserved = 0;
  bool reserve_failed = false;
  // Set up by the first large block write to a disk file; every later
  // write goes through it, and anything else done with the file waits for
  // it first (settle).
  std::unique_ptr<WriteBehind> behind;

  ~Impl() { close(); }

  // Each returns 0 or the DOS code of its failure.
  int fill();                                // text input: the next bytes
  int top_up();                              // text input: more bytes behind those left
  int put(const char* data, std::size_t n);  // all n bytes to the host
  int put_pieces(std::span<const WriteBehind::Piece> pieces);  // all of them, in one call
  void reserve_for(std::size_t n);           // before a large block write
  int flush();                               // text output buffer
  int settle();                              // block writes on their way are done
  int close();
};

// LPT1: the host's print spooler behind a socket, or a switched-off printer.
void open_printer(DosFile::Impl& f);
int printer_write(DosFile::Impl& f, const char* data, std::size_t n);
int printer_close(DosFile::Impl& f);

}  // namespace kal
