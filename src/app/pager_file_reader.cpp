#include "app/pager_file_reader.h"

#include <span>

#include "app/pager_stubs.h"
#include "app/pager_writer.h"

namespace kal {

namespace {

constexpr std::uint8_t kEsc = 27;  // ends the text
constexpr std::size_t kNoteRoom = 64;  // bytes 32 to 95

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

}  // namespace

PagerReading read_pager_file(std::vector<std::uint8_t> bytes) {
  PagerReading out;
  StubMatch m = match_stub(bytes);
  if (!m.stub) {
    out.fault = m.fault;
    return out;
  }
  // The records follow the stub up to the first ESC that begins one; the
  // ESC is the file's last byte.
  const std::size_t first = m.stub->length;
  std::size_t at = first;
  while (at < bytes.size() && bytes[at] != kEsc) {
    if (bytes.size() - at < static_cast<std::size_t>(kRecordLength)) {
      out.fault = PagerFault::cut;
      return out;
    }
    if (!plain_record(bytes.data() + at)) {
      out.fault = PagerFault::damaged;
      return out;
    }
    at += kRecordLength;
  }
  if (at == bytes.size()) {
    out.fault = PagerFault::cut;
    return out;
  }
  if (at + 1 != bytes.size()) {
    out.fault = PagerFault::damaged;
    return out;
  }

  PagerFile& f = out.file;
  f.first = first;
  f.count = (at - first) / kRecordLength;
  f.text_attr = bytes[8];
  f.status_attr = bytes[9];
  for (std::size_t i = 0; i < kNoteRoom && bytes[kCreatorNoteAt + i] != 0; ++i)
    f.note += static_cast<char>(bytes[kCreatorNoteAt + i]);
  f.bytes = std::move(bytes);
  out.fault = PagerFault::none;
  return out;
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
