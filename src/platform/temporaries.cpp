#include "platform/temporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/terminal/signals.h"

namespace kal::host {

namespace {

constexpr int kSlots = 16;
constexpr std::size_t kPathMax = 4096;

// The marks apart from the paths, and zero before the program starts (no
// initialiser runs): a run that makes one new file touches the marks' page
// and one path's, not a page of each of the 16 paths at its start and end.
volatile sig_atomic_t g_used[kSlots];
char g_paths[kSlots][kPathMax];

}  // namespace

void keep_temporary(const std::string& path) {
  if (path.empty() || path.size() >= kPathMax) return;
  if (!end_signals_held()) install_end_handlers();
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i]) continue;
    std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
    g_used[i] = 1;  // only once the path is whole
    return;
  }
}

void forget_temporary(const std::string& path) {
  for (int i = 0; i < kSlots; ++i)
    if (g_used[i] && path == g_paths[i]) g_used[i] = 0;
}

void remove_temporaries() {
  for (int i = 0; i < kSlots; ++i) {
    if (!g_used[i]) continue;
    g_used[i] = 0;
    ::unlink(g_paths[i]);
  }
}

}  // namespace kal::host
