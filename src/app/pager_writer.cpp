#include "app/pager_writer.h"

#include <string_view>
#include <vector>

#include "app/long_form.h"
#include "errors/error_box.h"
#include "platform/pc.h"
#include "util/file_lookup.h"
#include "util/format.h"

namespace kal {

namespace {

constexpr int kCloseError = 15;  // "Datei konnte nicht geschlossen werden!"
// Records go to the target in batches of this many, one write each.
constexpr int kBatchRecords = 2048;

void close_reporting(DosFile& f, bool& failed) {
  Dos& dos = pc().dos;
  dos.close(f);
  if (dos.io_result() != 0) {
    operator_error_box(kCloseError);
    failed = true;
  }
}

// "Bearbeite Zeile : N" and a CR, so the next count overwrites it. The
// figure is written as each batch of records goes to the target: the
// screen is drawn at most about 30 times a second, so the user sees the
// same count as line by line, and the last screen is the same.
class LineCounter {
 public:
  void add(Console& con, int lines) {
    if (lines <= 0) return;
    std::uint64_t before = total_;
    total_ += static_cast<std::uint64_t>(lines);
    // 16 bits: after 65535 the display starts again at 0. 65535 is always
    // written: after the wrap its last digits stay on the screen behind
    // the shorter figures, as they would line by line.
    if ((total_ + 1) / 65536 > (before + 1) / 65536 && total_ % 65536 != 65535) show(con, 65535);
    show(con, static_cast<unsigned>(total_ % 65536));
  }

 private:
  static void show(Console& con, unsigned v) {
    char digits[8];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    Str s = "Bearbeite Zeile : ";
    while (n) s += digits[--n];
    s += '\r';
    con.write(s);
  }

  std::uint64_t total_ = 0;
};

}  // namespace

// Short enough to show whole on the pager's status line.
Str creator_note() { return "Datei wurde mit einer Kalvisto-Version erzeugt"; }

PagerResult write_pager_file(const PagerJob& job, PagerFacts* facts) {
  Dos& dos = pc().dos;
  Console& con = pc().con;

  // --- the stub ---
  Str stub_name;
  if (!file_lookup("kalvisto.ovl", stub_name)) return PagerResult::stub_failed;
  DosFile stub;
  dos.assign(stub, stub_name);
  if (dos.io_result() != 0) return PagerResult::stub_failed;
  dos.reset(stub, 1);
  // Taken now so that the question below is shown even when the open failed.
  int stub_open = dos.io_result();

  DosFile target;
  dos.assign(target, job.target);
  if (job.may_replace && !job.may_replace(job.target)) {
    dos.close(stub);
    dos.clear_io_result();
    return PagerResult::kept;
  }
  // As on DOS, where the error still pending from the stub stops the
  // create: a stub that cannot be read never costs the old target its
  // contents, nor leaves an empty new one behind.
  if (stub_open == 0) dos.rewrite(target, 1);
  if (stub_open != 0 || dos.io_result() != 0) {
    dos.close(stub);
    dos.close(target);
    dos.clear_io_result();
    return PagerResult::target_failed;
  }

  con.high_video();
  bool stub_read_failed = false;
  // The patched stub; it goes to the target at the head of the text, once
  // the pager file's form is known.
  std::vector<std::uint8_t> stub_bytes;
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
    if (!stub_read_failed) stub_bytes.assign(b, b + n);
  }
  bool ignored = false;
  close_reporting(stub, ignored);
  if (stub_read_failed) {
    // A pager file without its whole stub cannot run: never go on with it.
    operator_error_box(kCloseError);
    dos.close(target);
    dos.clear_io_result();
    return PagerResult::stub_failed;
  }
  auto write_target = [&](std::span<const std::uint8_t> bytes) {
    const int n = static_cast<int>(bytes.size());
    int written = dos.block_write(target, bytes.data(), n);
    return dos.io_result() == 0 && written == n;
  };

  // --- the text ---
  DosFile source;
  dos.assign(source, job.source);
  if (dos.io_result() == 0) dos.reset_text(source);
  if (dos.io_result() != 0) {
    // The target holds the stub alone.
    dos.clear_io_result();
    if (!stub_bytes.empty()) write_target(stub_bytes);
    dos.close(target);
    dos.clear_io_result();
    return PagerResult::source_failed;
  }

  // The names go whole, however long, and each character as its glyph.
  con.write("Schreibe nun ");
  con.write_glyphs(job.source);
  con.write(" nach ");
  con.write_glyphs(job.target);
  con.writeln();
  con.writeln("Wandle TABs um und addiere den linken Rand ...");
  con.writeln();

  // The records follow the stub as raw bytes through the same file, so no
  // byte of the stub is ever cut off; a text of 65,280 bytes or more gets
  // the long form's header in front (long_form.h). One line at a time:
  // read, the tab rule and the margin, the record, into the batch.
  const int margin = static_cast<int>(job.margin_prefix.size());
  std::vector<std::uint8_t> batch(static_cast<std::size_t>(kBatchRecords) * kRecordLength);
  int in_batch = 0;
  LineCounter counter;
  PagerForm form(std::move(stub_bytes), write_target);
  auto write_batch = [&] {
    std::size_t n = static_cast<std::size_t>(in_batch) * kRecordLength;
    in_batch = 0;
    if (n == 0) return true;
    if (!form.add(std::span<const std::uint8_t>(batch.data(), n))) return false;
    counter.add(con, static_cast<int>(n / kRecordLength));
    if (facts) facts->records += n / kRecordLength;
    return true;
  };

  PagerResult result = PagerResult::done;
  while (!dos.eof(source)) {
    std::string_view line = dos.read_line_view(source);
    if (dos.pending_io() != 0) break;
    make_record(line, margin, batch.data() + static_cast<std::size_t>(in_batch) * kRecordLength);
    if (++in_batch == kBatchRecords && !write_batch()) {
      result = PagerResult::target_failed;
      break;
    }
  }
  if (dos.pending_io() != 0) {
    dos.clear_io_result();
    result = PagerResult::source_failed;
  }
  if (result == PagerResult::done && !write_batch()) result = PagerResult::target_failed;
  if (result == PagerResult::done && !form.end()) result = PagerResult::target_failed;
  if (result != PagerResult::done) operator_error_box(kCloseError);

  bool source_close_failed = false, target_close_failed = false;
  close_reporting(source, source_close_failed);
  close_reporting(target, target_close_failed);
  if (target_close_failed && result == PagerResult::done) result = PagerResult::target_failed;
  return result;
}

}  // namespace kal
