// The program's entry: what ROZU.EXE's main was.
#pragma once

namespace rozu {

// Runs the program with its argument vector (argv[0] the program name). Returns the exit status,
// or ends through the machine's terminate.
int main(int argc, char** argv);

// Forgets the entry's file names and name count (tests).
void reset_driver_state();

}  // namespace rozu
