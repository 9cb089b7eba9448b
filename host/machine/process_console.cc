#include "host/machine/process_console.h"

#include <unistd.h>

namespace rozu::host {

void ProcessConsole::write(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, bytes, n);
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace rozu::host
