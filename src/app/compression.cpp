// The compression step: the pager file is handed to comtoexe, which makes
// an EXE program of it, and then to lzexe, which packs that; afterwards the
// intermediate files go and the packed program takes the target's name,
// unless it is no smaller than the pager file, or would need more DOS memory
// to unpack than a DOS with its drivers has, and the pager file stays.
// comtoexe always gets the plain form: a long pager file's is written
// beside it for the tools.
#include "app/compression.h"

#include <vector>

#include "app/long_form.h"
#include "errors/error_box.h"
#include "input/keys.h"
#include "platform/pc.h"
#include "platform/pc_codes.h"
#include "screen/colours.h"
#include "screen/text_placement.h"
#include "screen/windows.h"
#include "util/file_lookup.h"
#include "util/format.h"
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

bool is_separator(std::uint8_t c) { return c == '\\' || c == '/' || c == ':'; }

// target_dir: the directory of the running compression.
void status_header(const Str& text, const Str& target_dir) {
  Console& con = pc().con;
  con.text_mode3();
  con.set_attr(attr::kBlackOnGrey);
  con.clear_eol();
  con.write_glyphs("  " + text + " nach " + target_dir);  // names, drawn as their glyphs
  con.writeln();
  con.set_attr(14);
  con.gotoxy(1, 2);
  con.writeln();
}

bool memory_warning() {
  Heap& heap = pc().heap;
  if (heap.mem_avail() >= kMemoryNeeded) return true;
  Console& con = pc().con;
  std::uint8_t saved = con.attr();
  con.text_color(15);
  con.text_background(3);
  open_window("W A R N U N G!", 8, 10, 72, 17);
  centred_line(12, "Achtung: Komprimierer braucht ca. 200 KB freien Speicher!");
  centred_line(13, "Ihr Rechner hat aber nur " + format_long(heap.mem_avail()) + " von " +
                       format_long(heap.max_avail()) + " Bytes frei.");
  centred_line(14, "Soll Komprimierung trotzdem durchgeführt werden?");
  set_foreground(14);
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

// The pager file's own spelling on the host, so that the packed program
// takes exactly its name back; the letter case of a host name counts.
Str host_spelling(const Str& name, const Str& fallback) {
  std::string host = pc().dos.host_path(name);
  std::size_t slash = host.rfind('/');
  std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
  if (base.empty() || base.size() > Str::kMax) return fallback;
  for (unsigned char c : base)
    if (c < 32 || c > 126) return fallback;
  return Str(std::string_view(base));
}

// A file operation with the boxes: 5 when the name cannot be bound, 3 when
// the operation fails.
template <class Operation>
void with_boxes(const Str& name, Operation operation) {
  Dos& dos = pc().dos;
  DosFile f;
  dos.assign(f, name);
  if (dos.io_result() != 0) {
    operator_error_box(5);
    return;
  }
  operation(dos, f);
  if (dos.io_result() != 0) operator_error_box(3);
}

void erase_file(const Str& name) {
  with_boxes(name, [](Dos& dos, DosFile& f) { dos.erase(f); });
}

void rename_file(const Str& name, const Str& new_name) {
  with_boxes(name, [&](Dos& dos, DosFile& f) { dos.rename(f, new_name); });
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
  dos.assign(f, name);
  const int mode = dos.file_mode;
  dos.file_mode = 0;
  dos.reset(f, 1);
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
  dos.assign(f, name);
  dos.rewrite(f, 1);
  int n = dos.io_result() == 0 ? dos.block_write(f, b.data(), static_cast<int>(b.size())) : -1;
  dos.close(f);
  return dos.io_result() == 0 && n == static_cast<int>(b.size());
}

// Whether a packed program starts and unpacks within 448 KB of DOS memory.
bool fits_dos_memory(const Str& exe) {
  std::optional<std::uint32_t> need = exe_memory_needed(read_file(exe, 0x1C));
  return need && *need <= kPackedMemoryLimit;
}

// A name beside the stem that no file has, for the plain form of a long
// pager file.
Str free_name(const Str& stem) {
  for (char c = '1'; c <= '9'; ++c) {
    Str name = stem + ".$K" + c;
    if (!file_exists(name)) return name;
  }
  return {};
}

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

  std::size_t cut = 0;
  for (std::size_t i = 0; i < target.size(); ++i)
    if (is_separator(target[i])) cut = i + 1;
  // Kept whole, however long: a folder cut to a DOS field's 67 characters
  // would lead elsewhere.
  Str target_dir = target.substr(0, cut);
  const Str start_dir = dos.current_dir();

  Str lzexe, comtoexe;
  if (!file_lookup("lzexe.exe", lzexe)) return kNotCompressed + "lzexe.exe wurde nicht gefunden!";
  if (!file_lookup("comtoexe.exe", comtoexe)) return kNotCompressed + "comtoexe.exe wurde nicht gefunden!";
  const Str file = stem + "." + extension;
  if (!file_exists(file)) return kNotCompressed + file + " wurde nicht gefunden!";

  // Fixed before the directory changes, so the names lead to the files.
  const Str abs_file = absolute_name(file);
  const Str abs_stem = abs_file.substr(0, abs_file.size() - (extension.size() + 1));
  std::size_t dir_end = 0;
  for (std::size_t i = 0; i < abs_file.size(); ++i)
    if (is_separator(abs_file[i])) dir_end = i + 1;
  const Str plain_stem = abs_stem.substr(dir_end);
  const Str final_name = abs_file.substr(0, dir_end) + host_spelling(abs_file, plain_stem + ".com");
  const Str exe = abs_stem + ".EXE", old = abs_stem + ".OLD";

  // Unpacked, the plain form and the PSP lie in DOS memory at the least;
  // the long form's header is not part of it.
  const std::int64_t size = file_size(abs_file);
  Str tool_input = abs_file, plain_copy;
  if (size >= kLongFormFrom) {
    std::vector<std::uint8_t> head = read_file(abs_file, kLongHeaderLength);
    const bool long_form = head.size() == kLongHeaderLength && head[0] == 'M' && head[1] == 'Z';
    const std::int64_t image = size - (long_form ? static_cast<std::int64_t>(kLongHeaderLength) : 0);
    if (image + 0x100 > kPackedMemoryLimit) return kNotCompressed + kBeyondMemory;
    // Anything else that begins with MZ, comtoexe refuses.
    std::optional<std::vector<std::uint8_t>> plain;
    if (long_form) plain = plain_form(read_file(abs_file, size));
    if (plain) {
      plain_copy = free_name(abs_stem);
      if (plain_copy.empty() || !write_file(plain_copy, *plain)) {
        if (!plain_copy.empty() && file_exists(plain_copy)) erase_file(plain_copy);
        return kNotCompressed + "Die Kopie für comtoexe.exe konnte nicht geschrieben werden!";
      }
      tool_input = plain_copy;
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

  // The pager file stays until the packed program is there and is smaller:
  // after a failed conversion or packing, or when the interpreter could not
  // start at all, it is the only copy.
  Str failed = run_tool(interpreter, comtoexe, "comtoexe.exe", tool_input);
  if (!plain_copy.empty()) erase_file(plain_copy);
  if (failed.empty() && !file_exists(exe)) failed = kNotCompressed + "Fehler bei der Ausführung von comtoexe.exe!";
  if (!failed.empty()) {
    pc().con.writeln("Es trat ein Fehler bei der Umwandelung in ein Com-File auf!");
    dos.chdir(start_dir);
    return failed;
  }

  pc().con.clear_window();
  status_header("Datei " + file + " wird nun gepackt ", target_dir);
  failed = run_tool(interpreter, lzexe, "lzexe.exe", abs_stem);
  if (!failed.empty()) status_header("Es trat ein Fehler bei der Komprimierung auf!", target_dir);

  if (failed.empty() && !file_exists(exe)) failed = kNotCompressed + "Fehler bei der Ausführung von lzexe.exe!";
  const std::int64_t plain = file_size(abs_file);
  if (failed.empty() && plain >= 0 && file_size(exe) >= plain)
    failed = kNotCompressed + "Gepackt wäre die Datei nicht kleiner!";
  if (failed.empty() && !fits_dos_memory(exe)) failed = kNotCompressed + kBeyondMemory;
  if (failed.empty()) {
    erase_file(abs_file);
    erase_file(old);
    rename_file(exe, final_name);
  } else {
    // The pager file stays as the writer left it; what the tools made goes.
    if (file_exists(exe)) erase_file(exe);
    if (file_exists(old)) erase_file(old);
  }
  dos.chdir(start_dir);
  return failed;
}

}  // namespace

Str offer_compression(const Str& target) {
  Console& con = pc().con;
  set_foreground(15);
  con.write("Soll Datei noch komprimiert werden ");
  if (yes_no_prompt() != 'J') return {};
  if (!memory_warning()) return {};
  close_window();
  con.gotoxy(1, 7);
  con.set_attr(15);

  return compress_pager_file(target);
}

Str compress_pager_file(const Str& target) {
  // The extension of the file name, not a ".com" among the folders.
  std::size_t p = upcase(target).find(".COM", file_name_start(target));
  if (p == Str::npos) return kNotCompressed + "Nur Programme mit der Endung .COM werden gepackt!";
  return compress(target.substr(0, p), target.substr(p + 1, 3), target);
}

}  // namespace kal
