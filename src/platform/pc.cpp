#include "platform/pc.h"

#include <cstdlib>

namespace kal {

namespace {
Pc* current = nullptr;
}

Pc& pc() {
  if (!current) std::abort();  // a machine is always installed before use
  return *current;
}

Pc* install_pc(Pc* p) {
  Pc* old = current;
  current = p;
  return old;
}

}  // namespace kal
