#pragma once
// Framed windows with titles and shadows on a stack of nine, their shared
// save buffer, whole-screen snapshots, and the start-up memory test.
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

inline constexpr int kSnapshotBytes = 4008;  // callers allocate this much

void window_system_startup();
void window_stack_reset();
void memory_test();
[[noreturn]] void startup_memory_report(const Str& module);
void open_window(const Str& title, int x1, int y1, int x2, int y2);
void close_window();
[[noreturn]] void window_error(int code);
void save_snapshot(std::uint8_t* buffer);
void restore_snapshot(const std::uint8_t* buffer);

bool monochrome();      // set by the video mode test
int window_count();
int save_buffer_fill(); // cells of the save buffer in use
// The code of the window error that is ending the program, 0 when none:
// the exit handler keeps every window error silent.
int last_window_error();

}  // namespace kal
