// The standard services every machine has from boot: BIOS INT 18h, MS-DOS INT 21h and the
// key-setting service INT DCh. Each lives in a file of its own.
#pragma once

#include "host/machine/port.h"

namespace rozu::host {

class Machine;

void install_standard_services(Machine& machine);

// Each service's entry, one switch on the function number.
void bios_int18(Machine& machine, Regs& regs);
void dos_int21(Machine& machine, Regs& regs);
void dos_int_dc(Machine& machine, Regs& regs);

}  // namespace rozu::host
