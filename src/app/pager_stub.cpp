/*
 * Turns kalvisto.ovl into the stub bytes a pager file starts with. load looks the file up, reads
 * it into a heap buffer and compares it with the caller's mark; patch then decodes and
 * personalises that same buffer in place. So patch must follow a load that returned ok, and bytes
 * stays usable only until release or the next load.
 */
#include "app/pager_stub.h"

#include "built_stub.h"
#include "errors/error_box.h"
#include "platform/pc.h"
#include "util/found_files.h"

namespace kal {

static_assert(kBuiltStub.length > kCreatorNoteAt && kBuiltStub.length <= static_cast<std::uint32_t>(kStubMax),
              "the pager stub must hold the creator note and fit the writer's stub buffer");

namespace {
constexpr int kCloseError = 15;  // "Datei konnte nicht geschlossen werden!"
}  // namespace

StubMark built_stub_mark() { return kBuiltStub; }

// Short enough to show whole on the pager's status line.
Str creator_note() { return "Datei wurde mit einer Kalvisto-Version erzeugt"; }

PagerStub::Load PagerStub::load(const StubMark& mark) {
  Dos& dos = pc().dos;
  release();
  Str name;
  if (!find_own_file("kalvisto.ovl", name)) return Load::not_found;
  DosFile file;
  dos.bind(file, name);
  if (dos.io_result() != 0) return Load::not_found;
  dos.open(file, 1);
  if (dos.io_result() != 0) return Load::cannot_open;

  buffer_ = pc().heap.take(kStubMax);
  int n = dos.block_read(file, buffer_.data(), kStubMax);
  bool read_failed = dos.io_result() != 0;
  // A file longer than the buffer is no stub of ours either.
  bool longer = !read_failed && n == kStubMax && !dos.eof(file);
  dos.close(file);
  if (dos.io_result() != 0 || read_failed) operator_error_box(kCloseError);
  size_ = n < 0 ? 0 : n > kStubMax ? kStubMax : n;
  // The mark is taken over the bytes as stored, still inverted, so this check has to come before
  // patch.
  if (read_failed || longer || stub_mark_of(buffer_.data(), static_cast<std::size_t>(size_)) != mark) {
    release();
    return Load::not_ours;
  }
  return Load::ok;
}

void PagerStub::patch(std::uint8_t text_attr, std::uint8_t status_attr) {
  std::uint8_t* b = buffer_.data();
  const int n = size_;
  // XOR undoes itself: a second patch without a fresh load would invert the stub again.
  for (int k = 0; k < n; ++k) b[k] = static_cast<std::uint8_t>(b[k] ^ 0xFF);
  if (n > 8) b[8] = text_attr;
  if (n > 9) b[9] = status_attr;
  Str note = creator_note();
  // The 46 characters fill bytes 32 to 77; no closing zero is written.
  for (std::size_t k = 0; k < note.size() && kCreatorNoteAt + static_cast<int>(k) < n; ++k)
    b[kCreatorNoteAt + k] = note[k];
}

}  // namespace kal
