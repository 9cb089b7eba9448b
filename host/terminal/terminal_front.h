// The terminal front: the machine's text screen drawn in the user's terminal (ncursesw), and the
// terminal's keys turned into PC-9801 key strokes.
#pragma once

#include <memory>
#include <string>

#include "host/machine/front.h"

namespace rozu::host {

class Machine;

class TerminalFront : public Front {
 public:
  // Gives the terminal back (also called on every way out: normal end, abort, signals), then
  // writes what the program sent to its standard streams meanwhile through the machine's own
  // console, and leaves the machine without a front. Idempotent; the destructor calls it, so the
  // front must go before its machine.
  virtual void close() = 0;
};

// Takes the terminal over for `machine` (sets itself as its front and console sink). Returns null
// and says why in *why when there is no usable terminal (no tty, dumb or unknown TERM).
std::unique_ptr<TerminalFront> open_terminal_front(Machine& machine, std::string* why);

}  // namespace rozu::host
