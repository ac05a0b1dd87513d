#include "app/pager_writer.h"

#include <span>
#include <string_view>
#include <vector>

#include "app/long_form.h"
#include "errors/error_box.h"
#include "platform/pc.h"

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

// The source, opened for reading before anything is written.
bool open_source(DosFile& source, const Str& name) {
  Dos& dos = pc().dos;
  dos.assign(source, name);
  if (dos.io_result() == 0) dos.reset_text(source);
  if (dos.io_result() == 0) return true;
  dos.close(source);
  dos.clear_io_result();
  return false;
}

// The new target, beside an older one, which it replaces only when whole.
bool open_target(DosFile& target, const Str& name) {
  Dos& dos = pc().dos;
  dos.assign(target, name);
  dos.rewrite_replacing(target, 1);
  if (dos.io_result() == 0) return true;
  dos.clear_io_result();
  return false;
}

bool write_bytes(DosFile& target, const std::uint8_t* bytes, int n) {
  Dos& dos = pc().dos;
  if (n <= 0) return true;
  int written = dos.block_write(target, bytes, n);
  return dos.io_result() == 0 && written == n;
}

// The records, line by line: read, the tab rule and the margin, the
// record, into the batch, and each batch into the pager file's form.
PagerResult write_records(DosFile& source, PagerForm& form, const PagerJob& job, PagerFacts* facts) {
  Dos& dos = pc().dos;
  Console& con = pc().con;
  const int margin = static_cast<int>(job.margin_prefix.size());
  std::vector<std::uint8_t> batch(static_cast<std::size_t>(kBatchRecords) * kRecordLength);
  int in_batch = 0;
  LineCounter counter;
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
  return result;
}

}  // namespace

PagerResult write_pager_file(const PagerJob& job, PagerFacts* facts) {
  Dos& dos = pc().dos;
  Console& con = pc().con;

  DosFile source;
  if (!open_source(source, job.source)) return PagerResult::source_failed;

  PagerStub stub;
  const PagerStub::Load loaded = stub.load(job.stub);
  if (loaded == PagerStub::Load::not_found || loaded == PagerStub::Load::not_ours) return PagerResult::stub_failed;
  if (job.may_replace && !job.may_replace(job.target)) return PagerResult::kept;
  // A stub that is there but cannot be opened is told as the target's
  // error, once the question has been asked.
  if (loaded == PagerStub::Load::cannot_open) return PagerResult::target_failed;

  DosFile target;
  if (!open_target(target, job.target)) return PagerResult::target_failed;
  con.high_video();
  stub.patch(job.text_attr, job.status_attr);
  // The patched stub goes to the target at the head of the text, once the
  // pager file's form is known (long_form.h).
  std::vector<std::uint8_t> stub_bytes(stub.bytes(), stub.bytes() + stub.size());
  stub.release();
  PagerForm form(std::move(stub_bytes), [&](std::span<const std::uint8_t> bytes) {
    return write_bytes(target, bytes.data(), static_cast<int>(bytes.size()));
  });

  // The names go whole, however long, and each character as its glyph.
  con.write("Schreibe nun ");
  con.write_glyphs(job.source);
  con.write(" nach ");
  con.write_glyphs(job.target);
  con.writeln();
  con.writeln("Wandle TABs um und addiere den linken Rand ...");
  con.writeln();

  PagerResult result = write_records(source, form, job, facts);
  if (result != PagerResult::done) operator_error_box(kCloseError);

  bool ignored = false;
  close_reporting(source, ignored);
  if (result != PagerResult::done) {
    dos.close(target);  // nothing of it stays
    dos.clear_io_result();
    return result;
  }
  // The pager file takes the target's name, whole, in one step.
  dos.commit(target);
  if (dos.io_result() != 0) {
    operator_error_box(kCloseError);
    return PagerResult::target_failed;
  }
  return PagerResult::done;
}

}  // namespace kal
