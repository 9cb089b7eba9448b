// The process's own standard output and error as the program's console: where one is a terminal
// the bytes pass through the emulated MS-DOS console (its "\033[>1h" / "\033[>1l" switch the
// function-key line and send nothing; Shift_JIS is shown in the terminal's encoding); where it is a
// file or a pipe it receives the program's bytes unchanged.
#pragma once

#include "host/machine/front.h"

namespace rozu::host {

class ProcessConsole : public ConsoleSink {
 public:
  void write(int fd, const char* bytes, size_t n) override;
};

}  // namespace rozu::host
