// MS-DOS INT 21h: the functions the program calls directly.
#include <optional>

#include "host/machine/key_settings.h"
#include "host/machine/machine.h"
#include "host/machine/services.h"

namespace rozu::host {

namespace {

// The next console byte from what has been typed, without asking the front.
std::optional<uint8_t> take_console_byte(Machine& machine) {
  auto& pending = machine.keyboard().pending_console_bytes();
  while (pending.empty()) {
    auto key = machine.keyboard().pop();
    if (!key) return std::nullopt;
    for (char b : console_bytes_of(machine.memory(), *key)) {
      pending.push_back(static_cast<uint8_t>(b));
    }
  }
  uint8_t b = pending.front();
  pending.pop_front();
  return b;
}

uint8_t poll_console_byte(Machine& machine) {
  if (auto b = take_console_byte(machine)) return *b;
  bool more = machine.front() != nullptr && machine.front()->poll_keys(machine);
  auto b = take_console_byte(machine);
  if (!b && !more) machine.keys_exhausted(KeyWait::kConsolePoll);
  return b.value_or(0);
}

uint8_t wait_console_byte(Machine& machine) {
  for (;;) {
    if (auto b = take_console_byte(machine)) return *b;
    if (machine.front() == nullptr ||
        !machine.front()->wait_for_key(machine, KeyWait::kConsoleRead)) {
      machine.keys_exhausted(KeyWait::kConsoleRead);
    }
  }
}

}  // namespace

void dos_int21(Machine& machine, Regs& regs) {
  switch (regs.ah()) {
    case 0x06:  // direct console I/O: DL = FFh reads a byte without waiting (AL, 0 when none),
                // any other DL is written (07h rings the bell)
      if (regs.dl() == 0xFF) {
        regs.set_al(poll_console_byte(machine));
      } else if (regs.dl() == 0x07) {
        if (machine.front() != nullptr) {
          machine.front()->beeper(machine, true);
          machine.front()->beeper(machine, false);
        }
      } else {
        char c = static_cast<char>(regs.dl());
        machine.console().write(1, &c, 1);
      }
      break;
    case 0x07:  // console input without echo, waiting: AL
      regs.set_al(wait_console_byte(machine));
      break;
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
