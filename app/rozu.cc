// The Linux entry: takes the host options out of the command line, builds the machine, chooses a
// front and runs the program with the rest of the arguments.
#include <vector>

#include "host/machine/dos_streams.h"
#include "host/machine/machine.h"
#include "src/console/platform.h"
#include "src/driver/main.h"

int main(int argc, char** argv) {
  rozu::host::Machine machine;
  rozu::attach_machine(&machine);
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  int status = 0;
  try {
    status = rozu::main(argc, args.data()) & 0xFF;
    machine.streams().flush_all();
  } catch (const rozu::host::ProgramTerminated& end) {
    status = end.status;
  }
  return status;
}
