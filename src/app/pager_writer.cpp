#include "app/pager_writer.h"

#include <array>
#include <cstring>
#include <memory>

#include "app/main_flow.h"
#include "errors/error_box.h"
#include "platform/pc.h"
#include "util/file_lookup.h"
#include "util/format.h"

namespace kal {

namespace {

constexpr int kCloseError = 15;  // "Datei konnte nicht geschlossen werden!"
constexpr std::uint8_t kTab = 9, kBackspace = 8, kEsc = 27;

// Records are gathered here and written in large blocks; the size is fixed,
// so memory use does not depend on the source.
constexpr int kOutBuffer = 64 * 1024;

void close_reporting(DosFile& f, bool& failed) {
  Dos& dos = pc().dos;
  dos.close(f);
  if (dos.io_result() != 0) {
    operator_error_box(kCloseError);
    failed = true;
  }
}

// Codes 1 to 31 are blanks in a record; 0 and 32 to 255 stay. Written
// without a branch so that the compiler can take many bytes at a time.
void to_record(std::uint8_t* dst, const std::uint8_t* src, int n) {
  for (int c = 0; c < n; ++c) {
    std::uint8_t b = src[c];
    dst[c] = static_cast<std::uint8_t>(b - 1u) < 31u ? ' ' : b;
  }
}

// "Bearbeite Zeile : N" and a CR, so the next count overwrites it. Past
// the first lines the figure is written every 64th line and at the end:
// the screen is drawn at most about 30 times a second, so the user sees
// the same count while a long text is converted at full speed.
class LineCounter {
 public:
  void next(Console& con) {
    ++count_;  // 16 bits: after 65535 the display starts again at 0
    ++unshown_;
    // 65535 is always written: after the wrap its last digits stay on the
    // screen behind the shorter figures, as they would line by line.
    if (unshown_ < kEvery && count_ > kEvery && count_ != 65535) return;
    show(con);
  }
  void finish(Console& con) {
    if (unshown_ > 0) show(con);
  }

 private:
  void show(Console& con) {
    char digits[8];
    int n = 0;
    unsigned v = count_;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    Str s = kWords;
    while (n) s += digits[--n];
    s += '\r';
    con.write(s);
    unshown_ = 0;
  }

  static constexpr Str kWords = "Bearbeite Zeile : ";
  static constexpr int kEvery = 64;
  std::uint16_t count_ = 0;
  int unshown_ = 0;
};

}  // namespace

// Short enough to show whole on the pager's status line.
Str creator_note() { return "Datei wurde mit einer Kalvisto-Version erzeugt"; }

// Tab stops every 8 columns, for TAB and BS alike; blanks right after one
// are dropped; the working line is the text plus 66 blanks, never longer
// than 255. One pass from left to right: an expansion at a column changes
// only that column and what follows it, so the columns before it are final.
// The pass stops once it has passed the columns the record shows.
void make_record(const Str& line, int margin, std::uint8_t* record) {
  if (margin < 0) margin = 0;
  if (margin > kRecordLength) margin = kRecordLength;
  const int columns = kRecordLength - margin;
  std::memset(record, ' ', kRecordLength);

  // Most lines hold no TAB or BS in the columns the record shows: they are
  // copied as they stand.
  const int shown = std::min(static_cast<int>(line.size()), columns);
  const auto* text = reinterpret_cast<const std::uint8_t*>(line.data());
  if (!std::memchr(text, kTab, static_cast<std::size_t>(shown)) &&
      !std::memchr(text, kBackspace, static_cast<std::size_t>(shown))) {
    to_record(record + margin, text, shown);
    return;
  }

  // in: the working line still to be placed; out: the columns already final.
  std::uint8_t in[Str::kMax];
  int in_len = static_cast<int>(line.size());
  std::memcpy(in, line.data(), static_cast<std::size_t>(in_len));
  int pad = std::min(66, static_cast<int>(Str::kMax) - in_len);
  std::memset(in + in_len, ' ', static_cast<std::size_t>(pad));
  in_len += pad;

  // Every column up to k has been looked at. The scan goes on past column
  // k while k + 2 is below the line's length (the last two are never looked
  // at) and k is below the columns the record shows.
  std::uint8_t out[Str::kMax + 1];
  int k = 0;  // columns in out
  int r = 0;  // next character of in
  auto goes_on = [&] { return k + 2 < k + in_len - r && k < columns; };
  while (goes_on()) {
    if (in[r] == kTab || in[r] == kBackspace) {
      ++r;                                                    // the character goes
      int stop = std::min(((k + 1 + 7) / 8) * 8, static_cast<int>(Str::kMax));
      std::memset(out + k, ' ', static_cast<std::size_t>(stop - k));
      k = stop;                                               // blanks up to the stop
      while (r < in_len && in[r] == ' ') ++r;                 // blanks after it go
      in_len = std::min(in_len, r + static_cast<int>(Str::kMax) - k);
      continue;
    }
    // A run of plain characters moves over as it stands, up to the next TAB
    // or BS or to where the scan ends.
    int limit = std::min(in_len - r - 2 + k, columns) - k;  // at least 1 here
    int run = 0;
    while (run < limit && in[r + run] != kTab && in[r + run] != kBackspace) ++run;
    std::memcpy(out + k, in + r, static_cast<std::size_t>(run));
    k += run;
    r += run;
  }
  // The line as the rule leaves it: the final columns, then the rest.
  int n = std::min(k, columns);
  to_record(record + margin, out, n);
  to_record(record + margin + n, in + r, std::min(columns - n, in_len - r));
}

PagerResult write_pager_file(const PagerJob& job) {
  Dos& dos = pc().dos;
  Console& con = pc().con;

  // --- the stub ---
  Str stub_name;
  if (!file_lookup("kalvisto.ovl", stub_name)) error_exit("Overlay");
  DosFile stub;
  dos.assign(stub, stub_name);
  if (dos.io_result() != 0) error_exit("Overlay");
  dos.reset(stub, 1);
  // Taken now so that the question below is shown even when the open failed.
  int stub_open = dos.io_result();

  DosFile target;
  dos.assign(target, job.target);
  overwrite_question(job.target);
  // As on DOS, where the error still pending from the stub stops the
  // create: a stub that cannot be read never costs the old target its
  // contents, nor leaves an empty new one behind.
  if (stub_open == 0) dos.rewrite(target, 1);
  if (stub_open != 0 || dos.io_result() != 0) {
    dos.close(stub);
    dos.close(target);
    dos.io_result();
    error_exit("Ziel");
  }

  con.high_video();
  bool stub_read_failed = false, target_failed = false;
  {
    Heap::Buffer buf = pc().heap.take(kStubMax);
    std::uint8_t* b = buf.data();
    int n = dos.block_read(stub, b, kStubMax);
    if (dos.io_result() != 0) stub_read_failed = true;
    if (n < 0) n = 0;
    if (n > kStubMax) n = kStubMax;
    for (int k = 0; k < n; ++k) b[k] = static_cast<std::uint8_t>(b[k] ^ 0xFF);
    if (n > 8) b[8] = job.text_attr;
    if (n > 9) b[9] = job.status_attr;
    Str note = creator_note();
    for (std::size_t k = 0; k < note.size() && kCreatorNoteAt + static_cast<int>(k) < n; ++k)
      b[kCreatorNoteAt + k] = note[k];
    if (!stub_read_failed && n > 0) {
      int written = dos.block_write(target, b, n);
      if (dos.io_result() != 0 || written != n) target_failed = true;
    }
  }
  bool ignored = false;
  close_reporting(stub, ignored);
  if (stub_read_failed || target_failed) {
    // A pager file without its whole stub cannot run: never go on with it.
    operator_error_box(kCloseError);
    dos.close(target);
    dos.io_result();
    error_exit(stub_read_failed ? Str("Overlay") : Str("Ziel"));
  }

  // --- the text ---
  DosFile source;
  dos.assign(source, job.source);
  if (dos.io_result() != 0) {
    dos.close(target);
    dos.io_result();
    error_exit("Quell");
  }
  dos.reset_text(source);
  if (dos.io_result() != 0) {
    dos.close(target);
    dos.io_result();
    error_exit("Quell");
  }

  con.writeln("Schreibe nun " + job.source + " nach " + job.target);
  con.writeln("Wandle TABs um und addiere den linken Rand ...");
  con.writeln();

  // The records follow the stub as raw bytes through the file that wrote
  // the stub, so no byte of the stub is ever cut off.
  auto out = std::make_unique<std::uint8_t[]>(kOutBuffer);
  int fill = 0;
  auto flush = [&]() {
    if (fill == 0) return true;
    int written = dos.block_write(target, out.get(), fill);
    bool ok = dos.io_result() == 0 && written == fill;
    fill = 0;
    return ok;
  };

  const int margin = static_cast<int>(job.margin_prefix.size());
  LineCounter counter;
  PagerResult result = PagerResult::done;
  while (!dos.eof(source)) {
    Str line = dos.read_line(source);
    if (dos.pending_io() != 0) {
      dos.io_result();
      result = PagerResult::source_failed;
      break;
    }
    counter.next(con);
    if (fill + kRecordLength > kOutBuffer && !flush()) {
      result = PagerResult::target_failed;
      break;
    }
    make_record(line, margin, out.get() + fill);
    fill += kRecordLength;
  }
  counter.finish(con);
  if (dos.pending_io() != 0) {  // the end test itself may have failed
    dos.io_result();
    if (result == PagerResult::done) result = PagerResult::source_failed;
  }
  if (result == PagerResult::done) {
    if (fill + 1 > kOutBuffer && !flush()) result = PagerResult::target_failed;
    if (result == PagerResult::done) {
      out[static_cast<std::size_t>(fill++)] = kEsc;
      if (!flush()) result = PagerResult::target_failed;
    }
  }
  if (result != PagerResult::done) operator_error_box(kCloseError);

  bool source_close_failed = false, target_close_failed = false;
  close_reporting(source, source_close_failed);
  close_reporting(target, target_close_failed);
  if (target_close_failed && result == PagerResult::done) result = PagerResult::target_failed;
  return result;
}

}  // namespace kal
