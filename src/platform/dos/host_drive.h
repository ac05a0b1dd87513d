#pragma once
// Drive C: on the host, the host's side of the DOS file calls: which names
// are the program's devices, how a DOS name opens as a host file (and what
// never opens as one), erasing and renaming host entries, and when two
// names are one file. The DOS meaning of the calls (file variables, the
// I/O result) is file_variables.cpp's; each function here returns 0 or the
// DOS code of its failure.
#include <string>

#include "platform/dos/errors.h"
#include "platform/dos/file_impl.h"
#include "platform/dos/names.h"

namespace kal::host_drive {

// The devices the program names: "NUL" and the printer, under their bare
// names (and, where no such file exists, in any folder and with any
// extension); the standard input and output under names no file can have.
enum class Device { kNone, kNul, kPrinter, kStdin, kStdout };
Device device_of(host_names::Folders& folders, const Str& name);

// How a file variable opens: the mode it gets, the host's open flags, the
// operation a failure is told as, and whether it appends (cut at Ctrl-Z).
struct OpenKind {
  DosFile::Impl::Mode mode;
  int flags;
  dos_errors::Op op;
  bool append;
};
// Opens the file or device a DOS name stands for into d.
int open(host_names::Folders& folders, DosFile::Impl& d, const Str& name, OpenKind kind);

// Erases the file a name leads to: files only, never a read-only one.
int erase(host_names::Folders& folders, const Str& name);
// Renames from's file to the name to, which must not be taken (a file of
// that name in another letter case is from's own and takes the new
// spelling).
int rename(host_names::Folders& folders, const Str& from, const Str& to);
// The file a move takes away: status 5 when either name is a device, else
// from resolved.
host_names::Resolved move_source(host_names::Folders& folders, const Str& from, const Str& to);

// The file a name leads to (links followed): false when there is none.
bool identify(host_names::Folders& folders, const Str& name, Dos::FileIdentity& id);
// Whether two names lead to one file (links followed), however spelled.
bool same_file(host_names::Folders& folders, const Str& a, const Str& b);

}  // namespace kal::host_drive
