// The compression step: a copy of the pager file is handed to comtoexe,
// which makes an EXE program of it, and then to lzexe, which packs that;
// afterwards the intermediate files go and the packed program takes the
// target's place, unless it is no smaller than the pager file, or would
// need more DOS memory to unpack than a DOS with its drivers has, and the
// pager file stays. comtoexe always gets the plain form: a long pager
// file's is what the copy holds.
#include "app/compression.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/long_form.h"
#include "errors/error_box.h"
#include "input/keys.h"
#include "platform/path_parts.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"
#include "screen/palette.h"
#include "screen/text_placement.h"
#include "screen/windows.h"
#include "util/file_lookup.h"
#include "util/format.h"
#include "util/found_files.h"
#include "util/target_name.h"

namespace kal {

namespace {

// Less free heap than this brings the warning (the warning itself speaks
// of the 200 KB the packer needs on a real machine).
constexpr std::int32_t kMemoryNeeded = 20000;

// The companion programs' return code for a file too large for DOS memory.
constexpr int kTooLarge = 5;

// The final report's line when the compression did not happen.
constexpr Str kNotCompressed = "Nicht komprimiert: ";
constexpr Str kBeyondMemory = "entpackt bräuchte die Datei mehr als 448 KB DOS-Speicher";

// target_dir: the directory of the running compression.
void status_header(const Str& text, const Str& target_dir) {
  Console& con = pc().con;
  con.set_colour_text_mode();
  con.set_attr(palette::kStatusBar);
  con.clear_eol();
  con.write_glyphs("  " + text + " nach " + target_dir);  // names, drawn as their glyphs
  con.writeln();
  con.set_attr(palette::kCompanionOutput);
  con.gotoxy(1, 2);
  con.writeln();
}

bool memory_warning() {
  Heap& heap = pc().heap;
  if (heap.mem_avail() >= kMemoryNeeded) return true;
  Console& con = pc().con;
  std::uint8_t saved = con.attr();
  con.set_attr(palette::kWarningWindow);
  open_window("W A R N U N G!", 8, 10, 72, 17);
  centred_line(12, "Achtung: Komprimierer braucht ca. 200 KB freien Speicher!");
  centred_line(13, "Ihr Rechner hat aber nur " + format_long(heap.mem_avail()) + " von " +
                       format_long(heap.max_avail()) + " Bytes frei.");
  centred_line(14, "Soll Komprimierung trotzdem durchgeführt werden?");
  set_colours(palette::kWarningChoice);
  con.gotoxy(22, 5);
  con.write("Ihre Wahl: ");
  char answer = yes_no_prompt();
  close_window();
  con.set_attr(saved);
  return answer == 'J';
}

// A name for the command tail: one with blanks or quotes is quoted, so it
// stays one argument.
Str tail_arg(const Str& s) {
  if (s.find(' ') == Str::npos && s.find('"') == Str::npos) return s;
  return Dos::quoted(s);
}

// The name with drive and directory in front, so it leads to the file from
// any current directory (the tools run in the target directory, where a
// relative name would no longer be right).
Str absolute_name(const Str& name) {
  Dos& dos = pc().dos;
  Str drive;
  Str rest = name;
  int drive_number = 0;
  if (name.size() >= 2 && name[1] == ':') {
    drive = name.substr(0, 2);
    rest = name.substr(2);
    drive_number = (upcase(name[0]) - 'A') + 1;
  }
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    return (drive.empty() ? dos.current_dir().substr(0, 2) : drive) + rest;
  }
  Str dir = dos.current_dir(drive_number);
  if (dir.empty() || dir[dir.size() - 1] != '\\') dir += '\\';
  return dir + rest;
}

// A file operation with the boxes: 5 when the name cannot be bound, 3 when
// the operation fails.
template <class Operation>
void with_boxes(const Str& name, Operation operation) {
  Dos& dos = pc().dos;
  DosFile f;
  dos.bind(f, name);
  if (dos.io_result() != 0) {
    operator_error_box(5);
    return;
  }
  operation(dos, f);
  if (dos.io_result() != 0) operator_error_box(3);
}

void replace_file(const Str& name, const Str& replaced) {
  with_boxes(name, [&](Dos& dos, DosFile& f) { dos.rename_replacing(f, replaced); });
}

std::int64_t file_size(const Str& name) {
  SearchRec rec;
  return pc().dos.find_first(name, kAttrAny, rec) == 0 ? rec.size : -1;
}

// The first `most` bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> read_file(const Str& name, std::int64_t most) {
  Dos& dos = pc().dos;
  std::vector<std::uint8_t> b(static_cast<std::size_t>(std::max<std::int64_t>(most, 0)));
  DosFile f;
  dos.bind(f, name);
  const int mode = dos.file_mode;
  dos.file_mode = 0;
  dos.open(f, 1);
  dos.file_mode = mode;
  int n = dos.io_result() == 0 ? dos.block_read(f, b.data(), static_cast<int>(b.size())) : 0;
  dos.close(f);
  if (dos.io_result() != 0 || n < 0) return {};
  b.resize(static_cast<std::size_t>(n));
  return b;
}

bool write_file(const Str& name, const std::vector<std::uint8_t>& b) {
  Dos& dos = pc().dos;
  DosFile f;
  dos.bind(f, name);
  dos.create(f, 1);
  int n = dos.io_result() == 0 ? dos.block_write(f, b.data(), static_cast<int>(b.size())) : -1;
  dos.close(f);
  return dos.io_result() == 0 && n == static_cast<int>(b.size());
}

// Whether a packed program starts and unpacks within 448 KB of DOS memory.
bool fits_dos_memory(const Str& exe) {
  std::optional<std::uint32_t> need = exe_memory_needed(read_file(exe, 0x1C));
  return need && *need <= kPackedMemoryLimit;
}

// The files of one compression in the target's folder, under a stem that
// no file of the user's has: the pager file's copy (STEM.COM), and what
// the tools make of it (STEM.EXE, STEM.OLD). A NAME.EXE or NAME.OLD of the
// user's beside the pager file is never touched. They go when the step
// ends, however it ends.
class WorkFiles {
 public:
  // folder ends in a separator.
  bool reserve(const Str& folder) {
    Str stem;
    if (pc().dos.reserve_names(folder, {Str("COM"), Str("EXE"), Str("OLD")}, stem) != 0) return false;
    stem_ = folder + stem;
    return true;
  }
  ~WorkFiles() {
    if (stem_.empty()) return;
    Dos& dos = pc().dos;
    for (const Str& ext : {Str(".COM"), Str(".EXE"), Str(".OLD")}) {
      DosFile f;
      dos.bind(f, stem_ + ext);
      if (file_exists(stem_ + ext)) dos.erase(f);
      dos.clear_io_result();
    }
  }
  const Str& stem() const { return stem_; }
  Str com() const { return stem_ + ".COM"; }
  Str exe() const { return stem_ + ".EXE"; }

 private:
  Str stem_;
};

// Runs one tool through the command interpreter. The screen is drawn
// first, so its header shows while the tool works. Returns "" when it
// ended with 0, else the final report's reason.
Str run_tool(const Str& interpreter, const Str& tool, const Str& name, const Str& argument) {
  Dos& dos = pc().dos;
  pc().con.flush();
  int start = dos.exec(interpreter, "/C " + tail_arg(tool) + " " + tail_arg(argument) + ">nul");
  if (start == 0 && dos.child_exit_code() == 0) return {};
  if (start == 0 && dos.child_exit_code() == kTooLarge)
    return kNotCompressed + "Die Datei ist zu groß für den DOS-Speicher!";
  return kNotCompressed + "Fehler bei der Ausführung von " + name + "!";
}

// Compresses stem + "." + extension (the extension is "COM").
Str compress(Str stem, Str extension, const Str& target) {
  Dos& dos = pc().dos;
  // The folders keep their blanks: a Linux folder may have them, and the
  // file name, made as DOS makes it, has none.
  stem = upcase(stem);
  extension = upcase(extension);

  // Kept whole, however long: a folder cut to a DOS field's 67 characters
  // would lead elsewhere.
  Str target_dir(dos_folder_part(target.view()));
  const Str start_dir = dos.current_dir();

  Str lzexe, comtoexe;
  if (!find_own_file("lzexe.exe", lzexe)) return kNotCompressed + "lzexe.exe wurde nicht gefunden!";
  if (!find_own_file("comtoexe.exe", comtoexe)) return kNotCompressed + "comtoexe.exe wurde nicht gefunden!";
  const Str file = stem + "." + extension;
  if (!file_exists(file)) return kNotCompressed + file + " wurde nicht gefunden!";

  // Fixed before the directory changes, so the names lead to the files.
  const Str abs_file = absolute_name(file);
  const Str folder(dos_folder_part(abs_file.view()));

  // Unpacked, the plain form and the PSP lie in DOS memory at the least;
  // the long form's header is not part of it. What the tools get: the
  // pager file's bytes, or a long one's plain form.
  const std::int64_t size = file_size(abs_file);
  std::vector<std::uint8_t> tool_input = read_file(abs_file, std::min<std::int64_t>(size, kPackedMemoryLimit + 1));
  if (size >= kLongFormFrom) {
    const bool long_form = tool_input.size() >= kLongHeaderLength && tool_input[0] == 'M' && tool_input[1] == 'Z';
    const std::int64_t image = size - (long_form ? static_cast<std::int64_t>(kLongHeaderLength) : 0);
    if (image + 0x100 > kPackedMemoryLimit) return kNotCompressed + kBeyondMemory;
    // Anything else that begins with MZ, comtoexe refuses.
    if (long_form) {
      if (std::optional<std::vector<std::uint8_t>> plain = plain_form(tool_input)) tool_input = std::move(*plain);
    }
  }

  if (!target_dir.empty()) {
    // A bare drive means its root. Other short directories (the root \ of
    // the current drive, a folder A\ of one letter) stay as they are: a
    // drive letter made of them would lead elsewhere.
    if (target_dir.size() == 2 && target_dir[1] == ':') target_dir += '\\';
    Str dir = target_dir;
    // "C:\OUT\" is the directory C:\OUT; only a root keeps its backslash.
    if (dir.size() > 3 && (dir[dir.size() - 1] == '\\' || dir[dir.size() - 1] == '/')) dir.resize(dir.size() - 1);
    dos.chdir(dir);
  } else {
    target_dir = start_dir;
  }
  status_header("Komprimiere Datei: " + file, target_dir);

  const Str interpreter = dos.getenv("COMSPEC");

  // The tools work on a copy under names of the step's own; the pager file
  // stays until the packed program is there and is smaller, and is then
  // replaced by it in one step. After a failed conversion or packing, or
  // when the interpreter could not start at all, it is the only copy.
  Str failed;
  WorkFiles work;
  if (!work.reserve(folder) || !write_file(work.com(), tool_input))
    failed = kNotCompressed + "Die Kopie für comtoexe.exe konnte nicht geschrieben werden!";
  if (failed.empty()) {
    failed = run_tool(interpreter, comtoexe, "comtoexe.exe", work.com());
    if (failed.empty() && file_size(work.exe()) <= 0)
      failed = kNotCompressed + "Fehler bei der Ausführung von comtoexe.exe!";
    if (!failed.empty()) pc().con.writeln("Es trat ein Fehler bei der Umwandelung in ein Com-File auf!");
  }
  if (!failed.empty()) {
    dos.chdir(start_dir);
    return failed;
  }

  pc().con.clear_window();
  status_header("Datei " + file + " wird nun gepackt ", target_dir);
  failed = run_tool(interpreter, lzexe, "lzexe.exe", work.stem());
  if (!failed.empty()) status_header("Es trat ein Fehler bei der Komprimierung auf!", target_dir);

  if (failed.empty() && file_size(work.exe()) <= 0) failed = kNotCompressed + "Fehler bei der Ausführung von lzexe.exe!";
  const std::int64_t plain = file_size(abs_file);
  if (failed.empty() && plain >= 0 && file_size(work.exe()) >= plain)
    failed = kNotCompressed + "Gepackt wäre die Datei nicht kleiner!";
  if (failed.empty() && !fits_dos_memory(work.exe())) failed = kNotCompressed + kBeyondMemory;
  // The packed program takes the pager file's name, its spelling and its
  // permissions; the work files go with work.
  if (failed.empty()) replace_file(work.exe(), abs_file);
  dos.chdir(start_dir);
  return failed;
}

}  // namespace

Str offer_compression(const Str& target) {
  Console& con = pc().con;
  set_colours(palette::kCompressionQuestion);
  con.write("Soll Datei noch komprimiert werden ");
  if (yes_no_prompt() != 'J') return {};
  if (!memory_warning()) return {};
  close_window();
  con.gotoxy(1, 7);
  con.set_attr(palette::kReport);

  return compress_pager_file(target);
}

Str compress_pager_file(const Str& target) {
  // The extension of the file name, not a ".com" among the folders.
  std::size_t p = upcase(target).find(".COM", dos_name_start(target.view()));
  if (p == Str::npos) return kNotCompressed + "Nur Programme mit der Endung .COM werden gepackt!";
  return compress(target.substr(0, p), target.substr(p + 1, 3), target);
}

}  // namespace kal
