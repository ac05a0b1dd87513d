#pragma once
// The DOS services on the host. The host file system is drive C: ("C:\" is
// "/"); names are DOS names (backslashes, any letter case, 8.3 aliases for
// long host names). Files follow the DOS file-variable model: bind a name,
// open, read or write, close; failures go into the one shared I/O result.
// Directories, FIFOs, sockets and devices are never opened as files (5);
// the devices the program names are its own: "NUL" swallows what is
// written, "LPT1" (or "PRN") is the host's print spooler, or a printer
// that is switched off (writes fail with 160) when there is none.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_string.h"

namespace kal {

namespace host_names {
class Folders;
}

// Directory entry attributes.
enum : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrAny = 0x3F,
};

// DOS error codes and run-time file errors the program meets.
enum : int {
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrAccessDenied = 5,
  kErrInvalidDrive = 15,
  kErrNoMoreFiles = 18,
  kErrDiskRead = 100,
  kErrDiskWrite = 101,
  kErrNotAssigned = 102,
  kErrNotOpen = 103,
  kErrNotInput = 104,
  kErrNotOutput = 105,
  kErrCritical = 150,  // + the critical error number
};

struct SearchRec {
  std::uint8_t attr = 0;
  std::uint32_t time = 0;      // packed: date in the high word, time in the low
  std::uint32_t utc_time = 0;  // the same in universal time (stamps.h)
  std::int32_t size = 0;   // capped at 2,147,483,647
  Str name;                // 8.3, upper case (an alias for long host names)
  std::shared_ptr<void> state;  // the host search still running
};

// A file variable: untyped/record (record size) or text, bound to a name.
class DosFile {
 public:
  DosFile();
  ~DosFile();  // closes a file left open
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  const Str& name() const { return name_; }
  bool is_open() const;
  struct Impl;  // the host side, known to the platform layer only

 private:
  friend class Dos;
  Str name_;
  std::unique_ptr<Impl> impl_;
};

class Dos {
 public:
  // args: the host's argv as given (args[0] is the running program).
  explicit Dos(std::vector<std::string> args);
  ~Dos();

  // --- I/O result (one shared cell) ---
  // The I/O result, as the program's description names it: fetched, and
  // reset to 0 by the fetch.
  int io_result();
  // Drops a failure nobody needs to hear of (the file is given up anyway),
  // so that it does not stop the next file or text operation.
  void clear_io_result() { io_ = 0; }
  // The I/O result, left as it is.
  int peek_io_result() const { return io_; }
  const int* io_cell() const { return &io_; }

  // --- files ---
  // The standard input and output under names no file can have: the
  // input opens as a text to read once, the output as a file to write
  // once. Neither is found by a search; neither is erased or renamed.
  static constexpr Str kStandardInput = "<stdin>";
  static constexpr Str kStandardOutput = "<stdout>";
  void bind(DosFile& f, const Str& name);
  void open(DosFile& f, int record_size);     // an existing file, with file_mode
  // The access open() asks for, as the DOS file mode has it: 2 read and
  // write (the default), 0 read only, 1 write only. With 2, a file that the
  // user may only read opens for reading, and writing it fails with 5.
  int file_mode = 2;
  void create(DosFile& f, int record_size);   // a new file, or an old one emptied
  void open_text(DosFile& f);                 // text, read only
  void create_text(DosFile& f);               // text, new or emptied
  void append_text(DosFile& f);               // text, append (Ctrl-Z cut)
  // Records moved; a failure sets the I/O result.
  int block_read(DosFile& f, void* buf, int count);
  int block_write(DosFile& f, const void* buf, int count);
  // The next line of a text file: up to CR LF, a CR or an LF, or up to a
  // Ctrl-Z (the text ends there); 255 characters at most, the rest of a
  // longer line skipped; the bytes as they are. (A source text is read
  // as raw bytes by text/source_text.h.)
  Str read_line(DosFile& f);
  bool eof(DosFile& f);       // physical end or Ctrl-Z next
  void write_text(DosFile& f, const Str& s);
  void writeln_text(DosFile& f, const Str& s = {});
  void close(DosFile& f);
  void erase(DosFile& f);
  void rename(DosFile& f, const Str& new_name);

  // --- new files that replace old ones ---
  // A new file for f's name, opened for records as create() opens one,
  // in the folder the name leads to; the name itself is left as it is
  // until commit(). Closed without the commit, or at any end of the
  // program before it, nothing of the new file stays. An existing file of
  // the name must be one the user may write (else 5, or 150 on a
  // write-protected disk); the new file gets its permissions and owner.
  // A device name is opened as create() opens it.
  void create_replacing(DosFile& f, int record_size);
  // Closes the new file and gives it its name in one step: a file of the
  // name (in any letter case, or behind a link) is replaced, keeping its
  // spelling. On a failure the new file is gone and the old one stays.
  // Any other open file is closed.
  void commit(DosFile& f);
  // Renames f's file to new_name, replacing a file of that name in one
  // step, as commit() does.
  void rename_replacing(DosFile& f, const Str& new_name);
  // Makes an empty file STEM.EXT in folder for each extension, under a new
  // stem of 8 characters that no file there has in any letter case, and
  // sets stem; 0, or the DOS code of the failure (nothing is then made).
  // Each file goes at the end of the program unless erased or renamed
  // before.
  int reserve_names(const Str& folder, const std::vector<Str>& extensions, Str& stem);

  // --- directories and disks ---
  // A search fills in every field, or with names only the name and the
  // attributes (size and time stay 0): a list of a big folder's names then
  // needs no look at each entry.
  enum class SearchDetail { full, names };
  int find_first(const Str& pattern, std::uint8_t attr_mask, SearchRec& r,
                 SearchDetail detail = SearchDetail::full);  // 0 found
  int find_next(SearchRec& r);
  int get_file_attr(const Str& name, std::uint8_t& attr);  // 0 ok
  // Whether two names lead to one file (links followed), however spelled.
  bool same_file(const Str& a, const Str& b);
  // The file a name leads to (links followed), to be held against many
  // names later without finding it again; false when there is none.
  struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  bool identify(const Str& name, FileIdentity& id);
  std::int64_t disk_free(int drive);  // drive 0 current, 3 C:; -1 invalid
  // The free space of the file system that holds name (a file or a
  // folder), or would hold it: a name not there yet counts where its
  // nearest folder is. -1 on a drive other than C:.
  std::int64_t disk_free_at(const Str& name);
  int current_drive();                // 0 = A:, 2 = C:
  void select_disk(int drive);        // 0 = A:
  Str current_dir(int drive = 0);     // "C:\HOME\ANN"
  int chdir(const Str& path);         // DOS error code; "" does nothing
  // Each folder is read once, when first needed; what the program creates,
  // renames or erases is entered as it happens, and a program it starts
  // has every folder read anew. This has them read anew as well, for the
  // user who says the disk has changed (the file browser's Ctrl-F10).
  void forget_folders();

  // --- environment and command line ---
  Str getenv(const Str& name);  // "PATH" in DOS form
  int param_count() const;
  Str param(int i) const;  // 0: the program's own path in DOS form
  // A name as the host gives it (a command line's argument, UTF-8) in DOS
  // form, as param() has it: a host file whose name has no CP437 spelling
  // by its alias. Nothing when the DOS form is longer than a string holds.
  std::optional<Str> from_host(const std::string& name) const;
  // The folder that holds the running program, links followed: a program
  // started through a link on PATH lives elsewhere. Named as name_of_host()
  // names it. Empty when the host cannot say or the name does not fit a
  // string.
  Str program_folder() const;
  // The running program's own file, named the same way; param(0) when the
  // host cannot say where it is.
  Str program_file() const;
  // A name that leads to a host path: the host's own spelling, where each
  // of its names has one that a DOS name can hold (CP437, no blank,
  // quote, wildcard or backslash), so that finding it again takes one look
  // at the host and no folder on the way need be read for an alias; else
  // its DOS form. Either way it resolves to the same file.
  Str name_of_host(const std::string& host_path) const;

  // --- programs ---
  // Runs a program with a command tail; DOS error code of the start
  // (2 not found, 5 access denied, 8 no memory, 11 invalid format).
  // No shell is ever used. When program is the command interpreter
  // ("COMSPEC", or kBuiltinInterpreter when the host has none), the tail
  // is "/C program arguments", optionally ending in ">nul", and the program
  // is started directly. Arguments are separated by blanks; a double quote
  // groups an argument that holds blanks, and inside such a group two
  // quotes stand for one (quoted() builds such an argument). Nothing else
  // in a tail has a meaning of its own.
  // The child's standard output and error (only the error with ">nul") are
  // handed, as the host bytes the child wrote, to output_sink when set.
  // A start that fails also leaves its code as the child's return code.
  // A child on the host has interrupt vectors of its own, so nothing is
  // swapped around the start as on DOS.
  int exec(const Str& program, const Str& tail);
  static constexpr Str kBuiltinInterpreter = "C:\\KALCMD.COM";
  static Str quoted(const Str& arg);
  int child_exit_code() const { return child_code_; }
  std::function<void(const std::string&)> output_sink;

  // Host path for a DOS name (for the platform layer and tests).
  std::string host_path(const Str& dos_name) const;
  Str dos_path(const std::string& host_path) const;

  // Tests can pretend a disk has less room.
  std::function<std::int64_t(int drive)> free_space_override;

  void set_io(int code) {
    if (code) io_ = code;
  }

 private:
  int io_ = 0;
  int child_code_ = 0;
  std::vector<std::string> args_;
  // What is known of the folders, this machine's own. Looking a name up
  // reads a folder the first time, also from the const members.
  std::unique_ptr<host_names::Folders> folders_;
  // The running program's host path, asked of the host once a run: empty
  // when the host cannot say.
  const std::string& own_path() const;
  mutable std::optional<std::string> own_path_;
};

}  // namespace kal
