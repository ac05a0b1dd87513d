#pragma once
// The long form of a pager file. MS-DOS 3 to 6 refuse a COM file of FF00h
// bytes or more, and MS-DOS 2 one of 0FFFFh; every DOS loads a file that
// begins with "MZ" as an EXE program, whatever its name, and reads only
// the image its header declares. So a pager file that would be 65,280
// bytes or more begins with a 32-byte MZ header that starts the stub as a
// COM program is started (CS:IP = PSP:0100h, DS = ES = SS = PSP, SP =
// FFFEh), with the stub and the records that fit below its stack as the
// image. The stub reads the others from its own file; under DOS 2, which
// does not name the program's file, it shows those in memory.
//
// A shorter pager file is the plain form, a COM program, byte for byte as
// it always was. The stub's table (stub_layout.h) tells both.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kal {

// The first pager file length that takes the long form.
inline constexpr std::uint32_t kLongFormFrom = 0xFF00;
inline constexpr std::size_t kLongHeaderLength = 32;
// A packed pager file must start and unpack itself within this much DOS
// memory, as a DOS with its drivers loaded leaves about that much free.
inline constexpr std::uint32_t kPackedMemoryLimit = 448 * 1024;

// What a stub says of itself in its table.
struct StubTable {
  std::uint16_t length = 0;
  std::uint16_t stack_room = 0;        // bytes at the top of its 64 KB
  std::uint16_t paragraphs_above = 0;  // beyond its 64 KB
};

// The table of a stub, or nothing when it has none (an earlier stub, a
// foreign one) or one that no long form can be made with.
std::optional<StubTable> read_stub_table(std::span<const std::uint8_t> stub);

// Records in the long form's image: the most that end, after the PSP and
// the stub, below the stack's room at the top of the 64 KB segment.
std::uint32_t image_records(const StubTable& t);

// The MZ header of the long form.
std::array<std::uint8_t, kLongHeaderLength> long_form_header(const StubTable& t);

// The stub's two fields for the long form: the header's length and the
// records of the image.
void mark_long_form(std::span<std::uint8_t> stub, const StubTable& t);

// The plain form of a long pager file: the header dropped, the two fields
// back to zero; nothing when the bytes are no long form of this program.
std::optional<std::vector<std::uint8_t>> plain_form(std::span<const std::uint8_t> file);

// Bytes of DOS memory an EXE program needs to start, as MS-DOS reckons it
// from the header (the PSP, the image, the minimum allocation); nothing
// for bytes that are no MZ header.
std::optional<std::uint32_t> exe_memory_needed(std::span<const std::uint8_t> header);

// The pager file as the writer streams it: the patched stub first, then
// records, then the end. Its start is held until the form is known, which
// is once the file would reach 65,280 bytes or the text has ended, and
// goes to `write` from then on.
class PagerForm {
 public:
  using Write = std::function<bool(std::span<const std::uint8_t>)>;
  PagerForm(std::vector<std::uint8_t> stub, Write write);

  // Whole records; false once a write has failed.
  bool add(std::span<const std::uint8_t> records);
  // The ESC, and whatever was still held.
  bool end();
  bool long_form() const { return long_; }

 private:
  bool release();
  bool fail();

  std::vector<std::uint8_t> held_;
  std::optional<StubTable> table_;
  Write write_;
  bool holding_ = true, long_ = false, failed_ = false;
};

}  // namespace kal
