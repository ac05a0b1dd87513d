#include "platform/temporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace kal::host {

namespace {

constexpr int kSlots = 16;
constexpr std::size_t kPathMax = 4096;

struct Slot {
  volatile sig_atomic_t used = 0;
  char path[kPathMax];
};

Slot g_slots[kSlots];

}  // namespace

void keep_temporary(const std::string& path) {
  if (path.empty() || path.size() >= kPathMax) return;
  for (Slot& s : g_slots) {
    if (s.used) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.used = 1;  // only once the path is whole
    return;
  }
}

void forget_temporary(const std::string& path) {
  for (Slot& s : g_slots)
    if (s.used && path == s.path) s.used = 0;
}

void remove_temporaries() {
  for (Slot& s : g_slots) {
    if (!s.used) continue;
    s.used = 0;
    ::unlink(s.path);
  }
}

}  // namespace kal::host
