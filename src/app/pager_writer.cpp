#include "app/pager_writer.h"

#include <span>
#include <string_view>
#include <vector>

#include "app/long_form.h"
#include "errors/error_box.h"
#include "platform/pc.h"
#include "platform/uncleared.h"
#include "text/record_layout.h"
#include "text/source_text.h"

namespace kal {

namespace {

constexpr int kCloseError = 15;  // "Datei konnte nicht geschlossen werden!"
// Records go to the target in batches of this many, one write each.
constexpr int kBatchRecords = 2048;
// The source is read in pieces of this size, as raw bytes.
constexpr int kReadPiece = 64 * 1024;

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

// The source, opened before anything is written: raw bytes, only for
// reading; the text's own reader finds its encoding, its lines and their
// ends.
bool open_source(DosFile& source, const Str& name) {
  Dos& dos = pc().dos;
  dos.bind(source, name);
  if (dos.io_result() == 0) {
    const int mode = dos.file_mode;
    dos.file_mode = 0;
    dos.open(source, 1);
    dos.file_mode = mode;
  }
  if (dos.io_result() == 0) return true;
  dos.close(source);
  dos.clear_io_result();
  return false;
}

// The new target, beside an older one, which it replaces only when whole.
bool open_target(DosFile& target, const Str& name) {
  Dos& dos = pc().dos;
  dos.bind(target, name);
  dos.create_replacing(target, 1);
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

// The lines of the text laid out into records, gathered in batches; each
// batch goes into the pager file's form.
class Records final : public LineSink, public RecordSink {
 public:
  Records(int margin, PagerForm& form) : layout_(margin), batch_(static_cast<std::size_t>(kBatchRecords) * kRecordLength), form_(form) {}

  void line(std::string_view text, bool controls) override { layout_.add(text, controls, *this); }
  std::uint8_t* next_record() override {
    if (in_batch_ == kBatchRecords) flush();
    return batch_.data() + static_cast<std::size_t>(in_batch_++) * kRecordLength;
  }
  // After a failed write the records go nowhere, and the reading ends.
  bool flush() {
    const int n = in_batch_;
    in_batch_ = 0;
    if (failed_ || n == 0) return !failed_;
    if (!form_.add(std::span<const std::uint8_t>(batch_.data(), static_cast<std::size_t>(n) * kRecordLength))) {
      failed_ = true;
      return false;
    }
    counter_.add(pc().con, n);
    written_ += static_cast<std::uint64_t>(n);
    return true;
  }
  bool failed() const { return failed_; }
  std::uint64_t reshaped_lines() const { return layout_.reshaped_lines(); }
  std::uint64_t written() const { return written_; }

 private:
  RecordLayout layout_;
  // Each record is laid out whole before it is used: a short text touches
  // only the first page of the batch.
  UnclearedVector<std::uint8_t> batch_;
  int in_batch_ = 0;
  PagerForm& form_;
  LineCounter counter_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

// The records: the source read in pieces, laid out line by line.
PagerResult write_records(DosFile& source, PagerForm& form, const PagerJob& job, PagerText* text_report) {
  Dos& dos = pc().dos;
  Records records(static_cast<int>(job.margin_prefix.size()), form);
  SourceText text(job.encoding);
  UnclearedVector<char> piece(kReadPiece);  // filled by each read
  // Until the end of the bytes, or a Ctrl-Z that ends the text.
  for (bool more = true; more && !records.failed();) {
    const int n = dos.block_read(source, piece.data(), kReadPiece);
    if (dos.peek_io_result() != 0 || n <= 0) break;
    more = text.feed({piece.data(), static_cast<std::size_t>(n)}, records);
  }
  if (dos.peek_io_result() == 0 && !records.failed()) text.finish(records);
  PagerResult result = PagerResult::done;
  if (records.failed()) result = PagerResult::target_failed;
  if (dos.peek_io_result() != 0) {
    dos.clear_io_result();
    result = PagerResult::source_failed;
  }
  if (result == PagerResult::done && !records.flush()) result = PagerResult::target_failed;
  if (result == PagerResult::done && !form.end()) result = PagerResult::target_failed;
  if (text_report) {
    text_report->records = records.written();
    text_report->reshaped_lines = records.reshaped_lines();
    text_report->read_as = read_as_name(text.encoding());
  }
  return result;
}

}  // namespace

PagerResult write_pager_file(const PagerJob& job, PagerText* text_report) {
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

  PagerResult result = write_records(source, form, job, text_report);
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
