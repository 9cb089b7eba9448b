// MS-DOS INT 21h: the functions the program calls directly.
#include "host/machine/machine.h"
#include "host/machine/services.h"

namespace rozu::host {

void dos_int21(Machine& machine, Regs& regs) {
  switch (regs.ah()) {
    case 0x35:  // get interrupt vector AL: ES:BX
      regs.es = machine.vector_segment(regs.al());
      regs.bx = machine.vector_offset(regs.al());
      break;
    case 0x4C:  // terminate with return code AL
      machine.terminate(regs.al());
    default:
      break;
  }
}

}  // namespace rozu::host
