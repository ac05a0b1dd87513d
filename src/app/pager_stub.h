#pragma once
// The pager stub: kalvisto.ovl found, read, and checked to be the stub the
// program was built with; then decoded (it is stored inverted) and patched
// with the two colours and the creator note.
#include <cstdint>

#include "app/stub_mark.h"
#include "platform/dos_string.h"
#include "platform/heap.h"

namespace kal {

inline constexpr int kStubMax = 4095;
inline constexpr int kCreatorNoteAt = 32;

// The stub of this build: kalvisto.ovl as the build wrote it.
StubMark built_stub_mark();

// "Datei wurde mit einer ..." as the stub's bytes 32 on carry it.
Str creator_note();

class PagerStub {
 public:
  enum class Load {
    ok,
    not_found,    // kalvisto.ovl is nowhere along the lookup
    cannot_open,  // found, but it cannot be opened
    not_ours,     // not the stub of the mark (empty, cut, foreign), or not read whole
  };
  // Reads kalvisto.ovl into a buffer from the heap; only a file of the
  // mark's length and checksum is the stub.
  Load load(const StubMark& mark);
  // Decodes the stub and writes the colours over its bytes 8 and 9 and the
  // creator note from byte 32 on, as far as the stub reaches.
  void patch(std::uint8_t text_attr, std::uint8_t status_attr);
  const std::uint8_t* bytes() { return buffer_.data(); }
  int size() const { return size_; }
  // The buffer goes back to the heap.
  void release() {
    buffer_ = Heap::Buffer();
    size_ = 0;
  }

 private:
  Heap::Buffer buffer_;
  int size_ = 0;
};

}  // namespace kal
