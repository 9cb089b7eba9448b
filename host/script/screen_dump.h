// The --screen dump: the machine's text screen as UTF-8 text.
#pragma once

#include <string>

namespace rozu::host {

class Machine;

// One line per row of the text mode (DisplayState::lines), each ended by "\n": full-width
// characters as one character with their right half skipped, the line-drawing characters as box
// drawing, trailing blanks cut.
std::string screen_dump(const Machine& machine);

// Writes screen_dump(machine) to `path`; false with the reason in *why when it cannot.
bool write_screen_dump(const Machine& machine, const std::string& path, std::string* why);

}  // namespace rozu::host
