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
        if (machine.front() == nullptr ||
            !machine.front()->wait_for_key(machine, KeyWait::kBiosRead)) {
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
    case 0x03:  // keyboard reset: typed-ahead keys and undelivered console bytes are dropped
      machine.keyboard().clear();
      machine.keyboard().pending_console_bytes().clear();
      break;
    case 0x0A: {  // text mode AL: 0x01 20 lines (normal resolution), 0x10 31 lines (high)
      bool high =
          (machine.memory().byte(layout::kBiosSegment, layout::kBiosResolution) & 0x80) == 0;
      if (high) {
        machine.display().lines = (regs.al() & 0x10) != 0 ? 31 : 25;
      } else {
        machine.display().lines = (regs.al() & 0x01) != 0 ? 20 : 25;
      }
      break;
    }
    case 0x0E:  // display start DX: the display always starts at the first cell
      break;
    case 0x10:  // cursor blink: AL = 0 blinking, 1 steady
      machine.display().cursor_blinks = regs.al() == 0;
      break;
    case 0x11:  // cursor shown
      machine.display().cursor_shown = true;
      break;
    case 0x12:  // cursor hidden
      machine.display().cursor_shown = false;
      break;
    case 0x13:  // cursor to the cell at byte offset DX of the text planes
      machine.display().cursor_cell = static_cast<uint16_t>(regs.dx / 2);
      break;
    case 0x17:  // beeper on
    case 0x18:  // beeper off
      machine.display().beeper_on = regs.ah() == 0x17;
      if (machine.front() != nullptr) machine.front()->beeper(machine, machine.display().beeper_on);
      break;
    case 0x2A:  // display mode follow-up after a mode set: accepted
      break;
    default:  // other functions: ignored
      break;
  }
}

}  // namespace rozu::host
