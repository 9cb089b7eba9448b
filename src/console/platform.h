// The program's link to its machine. Every platform call of the program (BIOS, MS-DOS, the C
// runtime's streams, far calls) goes through the machine attached here.
#pragma once

#include "host/machine/port.h"

namespace rozu {

// The attached machine; attaching is the Linux entry's (or a test's) first step.
host::MachinePort& machine();
void attach_machine(host::MachinePort* machine);

}  // namespace rozu
