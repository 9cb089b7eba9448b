/*
 * Holds one pointer to the machine; attach_machine must set it before the first machine() call.
 */
#include "src/console/platform.h"

#include <cassert>

namespace rozu {

namespace {
host::MachinePort* attached = nullptr;
}  // namespace

host::MachinePort& machine() {
  assert(attached != nullptr);
  return *attached;
}

void attach_machine(host::MachinePort* m) { attached = m; }

}  // namespace rozu
