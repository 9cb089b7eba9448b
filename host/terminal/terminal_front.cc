// Placeholder until the terminal front lands.
#include "host/terminal/terminal_front.h"

namespace rozu::host {

std::unique_ptr<TerminalFront> open_terminal_front(Machine&, std::string* why) {
  if (why != nullptr) *why = "the terminal front is not built in yet";
  return nullptr;
}

}  // namespace rozu::host
