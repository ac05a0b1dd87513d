#include "selftest/self_test.h"

#include "platform/pc.h"
#include "screen/colours.h"
#include "screen/windows.h"
#include "input/keys.h"
#include "selftest/block_sum.h"
#include "selftest/checksum_file.h"
#include "selftest/infection_report.h"
#include "selftest/virus_listing.h"
#include "util/file_lookup.h"
#include "util/found_files.h"
#include "util/format.h"

namespace kal {

namespace {

// The sum buffer as the heap knows it; the host reads through it in
// larger blocks, as few reads as a program file of some hundred KB needs.
constexpr std::uint32_t kSumBufferBytes = 18000;
constexpr int kSumReadBytes = 64 * 1024;

// Differences of 32-bit values wrap as the program's signed arithmetic does.
std::int32_t wrapped_difference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

[[noreturn]] void listing_path() {
  {
    Heap::Buffer snapshot = pc().heap.take(kSnapshotBytes);
    save_snapshot(snapshot.data());
    pc().con.set_colour_text_mode();
    pc().con.writeln("/List-Funktion!");
    virus_listing();
    pc().con.writeln("Press any key to continue...");
    read_command_key();
    restore_snapshot(snapshot.data());
  }
  halt(0);
}

bool listing_asked() {
  for (int i = 1; i <= pc().dos.param_count(); ++i)
    if (ascii_upcase(pc().dos.param(i)) == Str("/LIST")) return true;
  return false;
}

// Where the checksum file is: the current directory first, then the file
// lookup. Its full name, or empty when there is none.
Str find_checksum_file(const Str& base) {
  if (file_exists(base + ".xxx")) return full_path(base + ".XXX");
  Str found;
  if (file_lookup(base + ".xxx", found)) return found;
  return {};
}

// Where the program file is: the current directory, the running program's
// own path, then the file lookup. Its full name, or empty when there is
// none. The entry is the file's directory entry, from the search that
// found it there.
Str find_program_file(const Str& base, SearchRec& entry) {
  if (file_exists(base + ".exe", entry)) return full_path(base + ".EXE");
  Str own = pc().dos.program_file();
  if (!own.empty() && file_exists(own, entry)) return own;
  Str found;
  // A program file that vanished between the lookup and this search is
  // as good as not found.
  if (file_lookup(base + ".EXE", found) && pc().dos.find_first(found, kAttrAny, entry) == 0) return found;
  return {};
}

// The byte sum of a file whose directory entry is known.
std::uint32_t byte_sum_of(const Str& path, const SearchRec& entry) {
  // Directories, volume labels and anything that is no regular file
  // (devices, FIFOs) are refused without being opened.
  if ((entry.attr & (kAttrSystem | kAttrVolume | kAttrDirectory)) != 0) return 0;
  Dos& dos = pc().dos;
  DosFile file;
  dos.bind(file, path);
  dos.open(file, 1);
  Heap::Buffer buffer = pc().heap.take(kSumBufferBytes, kSumReadBytes);
  std::uint32_t total = 0;
  // A file that keeps growing while it is read cannot keep the sum going
  // for ever: no DOS file is longer than 2^31 - 1 bytes.
  std::uint64_t read_so_far = 0;
  int got;
  do {
    got = dos.block_read(file, buffer.data(), kSumReadBytes);
    if (got < 0) got = 0;
    total += block_sum(buffer.data(), static_cast<std::size_t>(got));
    read_so_far += static_cast<std::uint64_t>(got);
  } while (got == kSumReadBytes && read_so_far <= 0x7FFFFFFFu);
  dos.close(file);
  if (dos.io_result() != 0) error_tone();
  return total;
}

std::optional<SelfTestFinding> check_overlay(const Str& base, std::int32_t stored_length) {
  if (stored_length <= 10) return std::nullopt;
  Str path;
  if (!file_lookup(base + ".OVR", path)) return SelfTestFinding{kOverlayMissing, 0};
  SearchRec entry;
  if (pc().dos.find_first(path, kAttrAny, entry) != 0) return SelfTestFinding{kOverlayMissing, 0};
  if (entry.size != stored_length)
    return SelfTestFinding{kOverlayLengthDiffers, wrapped_difference(entry.size, stored_length)};
  return std::nullopt;
}

}  // namespace

void self_test(const Str& base_name) {
  const Str base = ascii_upcase(base_name.substr(0, 8));
  if (listing_asked()) listing_path();
  if (auto finding = check_program_file(base_name))
    infection_report(base, finding->failure_kind, finding->size_increase);
}

std::optional<SelfTestFinding> check_program_file(const Str& base_name) {
  const Str base = ascii_upcase(base_name.substr(0, 8));
  Str sum_path = find_checksum_file(base);
  if (sum_path.empty()) return SelfTestFinding{kChecksumFileMissing, 0};
  ChecksumValues stored;
  if (!read_checksum_file(sum_path, stored)) return SelfTestFinding{kChecksumFileUnopened, 0};
  keep_own_file(base + ".XXX", sum_path);

  // The search that finds the program file gives its length and stamp,
  // and tells the sum what kind of entry it is: the file is looked for once.
  SearchRec entry;
  Str program = find_program_file(base, entry);
  if (program.empty()) return SelfTestFinding{kProgramNotFound, 0};
  keep_own_file(base + ".EXE", program);

  const std::int32_t growth = wrapped_difference(entry.size, stored.length);
  if (entry.size != stored.length) return SelfTestFinding{kLengthDiffers, growth};
  if (entry.utc_time != stored.stamp) return SelfTestFinding{kStampDiffers, growth};
  if (stored_sum(byte_sum_of(program, entry)) != stored.sum) return SelfTestFinding{kSumDiffers, growth};

  return check_overlay(base, stored.overlay_length);
}

std::uint32_t file_byte_sum(const Str& path) {
  SearchRec entry;
  if (pc().dos.find_first(path, kAttrAny, entry) != 0) return 0;
  return byte_sum_of(path, entry);
}

}  // namespace kal
