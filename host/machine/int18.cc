// BIOS INT 18h: keyboard, text display, cursor, beeper.
#include "host/machine/layout.h"
#include "host/machine/machine.h"
#include "host/machine/services.h"

namespace rozu::host {

void bios_int18(Machine& machine, Regs& regs) {
  switch (regs.ah()) {
    case 0x00: {  // read a key, waiting: AX = key code
      auto key = machine.keyboard().pop();
      while (!key) {
        if (machine.front() == nullptr || !machine.front()->wait_for_key(machine, KeyWait::kBiosRead)) {
          machine.keys_exhausted(KeyWait::kBiosRead);
        }
        key = machine.keyboard().pop();
      }
      regs.ax = key->code;
      break;
    }
    case 0x02:  // shift state: AL
      if (machine.front() != nullptr) machine.front()->refresh_shift(machine);
      regs.set_al(machine.memory().byte(layout::kBiosSegment, layout::kBiosShiftState));
      break;
    default:
      break;
  }
}

}  // namespace rozu::host
