#pragma once
// The program's one line of control, from start-up to the exit code.
#include <cstdint>

#include "app/pager_writer.h"
#include "platform/dos_string.h"

namespace kal {

// What the command line sets besides the two file names.
struct RunOptions {
  TextEncoding encoding;  // -e NAME: the source's encoding
};

// Runs the whole program on the installed machine; ends through halt().
void run_program(const RunOptions& options = {});

// The room the writer needs on the file system that is to hold the
// target: twice the source and 4000 bytes.
struct DiskRoom {
  Str folder;  // the target's folder, in full ("C:\OUT"), when there is too little room
  std::int64_t free = 0, needed = 0;
  bool enough() const { return free >= needed; }
};
DiskRoom disk_room(const Str& target, std::int64_t source_size);
// What says it is too little: a first line of the opening, the drive's
// folder (written whole, however long) and lack; then need.
struct DiskRoomWords {
  Str opening, folder, lack, need;
};
DiskRoomWords disk_room_words(const DiskRoom& room);

// The blue banner with its double frame at the top of the screen.
void banner();
// Escape in a field: "Dedavazar: Vom Benutzer abgebrochen.", exit code 2.
[[noreturn]] void user_abort();
// A file that could not be had: kind names it ("Quell", "Ziel", ...). Exit code 1.
[[noreturn]] void error_exit(const Str& kind);
// Before the target is created: asks whether an existing one may go;
// false for "N".
bool overwrite_question(const Str& target);
// Writes the pager file; when it cannot be had, the error exit names the
// stub, the target or the source ("Overlay", "Ziel", "Quell"), or the
// target that the user kept. Returns what the final report tells of the text.
PagerText make_pager_file(PagerJob job);

}  // namespace kal
