// A small program on the terminal front, for the terminal tests in tmux: shows a few cells of
// every kind, then for every key read through INT 18h writes its key code and shift byte on row
// 3, until ESC; a shift-state read without a key read before it is shown on row 5 when "s" is
// typed (after a fifth of a second of service calls). What it writes to its standard output while
// the front holds the terminal appears after.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "host/machine/machine.h"
#include "host/terminal/terminal_front.h"

namespace {

using rozu::host::Machine;
using rozu::host::Regs;

void put(Machine& m, int row, int column, uint16_t word, uint16_t attr = 0x00E1) {
  auto offset = static_cast<uint16_t>((row * 80 + column) * 2);
  m.memory().set_word(m.text_chars_segment(), offset, word);
  m.memory().set_word(m.text_attrs_segment(), offset, attr);
}

void put_text(Machine& m, int row, int column, const std::string& text, uint16_t attr = 0x00E1) {
  for (char c : text) put(m, row, column++, static_cast<uint8_t>(c), attr);
}

uint8_t read_shift(Machine& m) {
  Regs regs;
  regs.ax = 0x0200;
  m.interrupt(0x18, regs);
  return regs.al();
}

}  // namespace

int main() {
  Machine machine;
  std::string why;
  auto front = rozu::host::open_terminal_front(machine, &why);
  if (!front) {
    std::fprintf(stderr, "rozu: %s\n", why.c_str());
    return 1;
  }
  int status = 0;
  try {
    put_text(machine, 0, 0, "DRIVER READY");
    put_text(machine, 0, 20, "REVERSE", 0x00A5);
    put_text(machine, 0, 40, "PID " + std::to_string(getpid()) + " END");
    put(machine, 1, 0, 0x0098);
    put(machine, 1, 1, 0x0095);
    put(machine, 1, 2, 0x0099);
    put(machine, 1, 4, 0x2110);  // 亜, screen writer halves
    put(machine, 1, 5, 0x2190);
    put(machine, 1, 6, 0x2204);  // あ, window writer halves
    put(machine, 1, 7, 0xA204);
    put(machine, 24, 79, 'Z');
    machine.display().cursor_shown = true;
    machine.display().cursor_cell = 3 * 80;
    int count = 0;
    for (;;) {
      Regs regs;
      regs.ax = 0x0000;
      machine.interrupt(0x18, regs);
      uint16_t code = regs.ax;
      uint8_t shift = read_shift(machine);
      char line[64];
      std::snprintf(line, sizeof line, "KEY %04X %02X #%d   ", code, shift, ++count);
      put_text(machine, 3, 0, line);
      if (code == 0x001B) break;
      if ((code & 0xFF) == 's') {
        // A shift-state read with no key read before it, as in an automatic-commit stretch.
        // Service calls for a fifth of a second, as a program busy committing would make.
        for (int i = 0; i < 100; ++i) {
          machine.interrupt(0x00, regs);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::snprintf(line, sizeof line, "STRETCH SHIFT %02X   ", read_shift(machine));
        put_text(machine, 5, 0, line);
      }
    }
    machine.console().write(1, "kept output\n", 12);
  } catch (const rozu::host::ProgramTerminated& end) {
    status = end.status;
  }
  front->close();
  return status;
}
