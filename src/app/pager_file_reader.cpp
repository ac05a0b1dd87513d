#include "app/pager_file_reader.h"

#include <optional>
#include <span>

#include "app/long_form.h"
#include "app/pager_stubs.h"
#include "app/stub_layout.h"
#include "lzexe/packed_program.h"

namespace kal {

namespace {

constexpr std::uint8_t kEsc = 27;  // ends the text
// The header's length and the image's records, for the long form.
constexpr std::size_t kLongFormFields = stub_layout::kHeaderLength, kLongFormFieldsEnd = stub_layout::kImageRecords + 2;

// The stub the file begins with, or why none.
struct StubMatch {
  const ShippedStub* stub = nullptr;
  PagerFault fault = PagerFault::foreign;
};

StubMatch match_stub(std::span<const std::uint8_t> file) {
  StubMatch m;
  if (file.size() < kStubHeadEnd) return m;
  const std::uint64_t head = stub_head(file);
  std::size_t longest = 0;
  for (const ShippedStub& s : shipped_stubs()) {
    if (s.head != head) continue;
    if (s.length > longest) longest = s.length;
    if (s.length <= file.size() && stub_signature(file.first(s.length)) == s.signature) {
      m.stub = &s;
      m.fault = PagerFault::none;
      return m;
    }
  }
  // Our stub's first bytes: the rest of it is missing or not ours.
  if (longest > 0) m.fault = file.size() < longest ? PagerFault::cut : PagerFault::damaged;
  return m;
}

// The writer turns codes 1 to 31 into blanks, so none is in a record.
bool plain_record(const std::uint8_t* r) {
  for (int i = 0; i < kRecordLength; ++i)
    if (r[i] != 0 && r[i] < 32) return false;
  return true;
}

PagerReading refused(PagerFault fault) {
  PagerReading r;
  r.fault = fault;
  return r;
}

// The plain form: the stub, the records up to the first ESC that begins
// one, and after the ESC nothing but `tail` bytes (the entry code that
// comtoexe puts behind the COM program it makes an EXE of).
PagerReading read_plain(std::vector<std::uint8_t> bytes, PagerFileForm form, std::size_t tail = 0) {
  StubMatch m = match_stub(bytes);
  if (!m.stub) return refused(m.fault);
  // The long form's fields are zero in the plain form.
  for (std::size_t i = kLongFormFields; i < kLongFormFieldsEnd; ++i)
    if (bytes[i] != 0) return refused(PagerFault::damaged);
  const std::size_t first = m.stub->length;
  std::size_t at = first;
  while (at < bytes.size() && bytes[at] != kEsc) {
    if (bytes.size() - at < static_cast<std::size_t>(kRecordLength)) return refused(PagerFault::cut);
    if (!plain_record(bytes.data() + at)) return refused(PagerFault::damaged);
    at += kRecordLength;
  }
  if (at == bytes.size()) return refused(PagerFault::cut);
  if (bytes.size() - (at + 1) != tail) return refused(PagerFault::damaged);

  PagerReading out;
  PagerFile& f = out.file;
  f.form = form;
  f.first = first;
  f.count = (at - first) / kRecordLength;
  f.text_attr = bytes[stub_layout::kTextAttr];
  f.status_attr = bytes[stub_layout::kStatusAttr];
  for (std::size_t i = 0; i < stub_layout::kNoteRoom && bytes[stub_layout::kNote + i] != 0; ++i)
    f.note += static_cast<char>(bytes[stub_layout::kNote + i]);
  f.bytes = std::move(bytes);
  out.fault = PagerFault::none;
  return out;
}

// An EXE program made of the plain form keeps it at the front of its load
// image and starts there (CS:IP = PSP:0100h), or at the entry code behind
// it: comtoexe's puts the PSP's zero word on the stack and jumps to the
// COM program, a few bytes.
constexpr std::size_t kMostEntryCode = 32;

// The plain form in the load image of an EXE program entered at `entry`
// (bytes from the image's start).
PagerReading read_image(std::vector<std::uint8_t> image, std::size_t entry, PagerFileForm form) {
  if (entry == 0) return read_plain(std::move(image), form);
  if (entry <= image.size() && image.size() - entry <= kMostEntryCode) {
    const std::size_t tail = image.size() - entry;
    return read_plain(std::move(image), form, tail);
  }
  const PagerFault f = match_stub(image).fault;
  return refused(f == PagerFault::foreign ? f : PagerFault::damaged);
}

std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The EXE program as DOS loads it: the image its header declares, after
// the header, and its entry as an offset in it (segments wrap at 1 MB, as
// DOS adds them, so FFF0h:0100h is the image's first byte).
PagerReading read_exe(std::span<const std::uint8_t> file) {
  constexpr std::size_t kHeaderFields = 28;
  if (file.size() < kHeaderFields) return refused(PagerFault::foreign);
  const std::size_t pages = word(file, 4), last = word(file, 2), at = std::size_t{word(file, 8)} * 16;
  const std::size_t end = pages * 512 - (last ? 512 - (last & 511) : 0);
  const std::size_t entry = (std::size_t{word(file, 0x16)} * 16 + word(file, 0x14)) & 0xFFFFF;
  if (end < at || file.size() < at) return refused(PagerFault::foreign);
  std::vector<std::uint8_t> image(file.begin() + static_cast<long>(at),
                                  file.begin() + static_cast<long>(std::min(end, file.size())));
  if (end != file.size()) {
    // Ours, cut short, or with bytes past its image: the long form with a
    // header or stub fields that are not the writer's.
    const PagerFault f = match_stub(image).fault;
    if (f == PagerFault::foreign) return refused(f);
    return refused(end > file.size() ? PagerFault::cut : PagerFault::damaged);
  }
  return read_image(std::move(image), entry, PagerFileForm::exe);
}

PagerReading read_packed(std::span<const std::uint8_t> file) {
  tools::UnpackedProgram u = tools::unpack_program(file);
  if (!u.ok) return refused(u.cut ? PagerFault::cut : PagerFault::damaged);
  const std::size_t entry = (std::size_t{u.cs} * 16 + u.ip) & 0xFFFFF;
  return read_image(std::move(u.image), entry, PagerFileForm::packed);
}

bool starts_as_exe(const std::vector<std::uint8_t>& b) { return b.size() >= 2 && b[0] == 'M' && b[1] == 'Z'; }

}  // namespace

PagerReading read_pager_file(std::vector<std::uint8_t> bytes) {
  if (!starts_as_exe(bytes)) return read_plain(std::move(bytes), PagerFileForm::plain);
  if (std::optional<std::vector<std::uint8_t>> plain = plain_form(bytes))
    return read_plain(std::move(*plain), PagerFileForm::long_form);
  if (tools::is_packed_program(bytes)) return read_packed(bytes);
  return read_exe(bytes);
}

std::string_view fault_text(PagerFault fault) {
  switch (fault) {
    case PagerFault::none:
      break;
    case PagerFault::foreign:
      return "keine Pager-Datei von Kalvisto";
    case PagerFault::cut:
      return "Pager-Datei ist abgeschnitten";
    case PagerFault::damaged:
      return "Pager-Datei ist beschädigt";
  }
  return "";
}

}  // namespace kal
