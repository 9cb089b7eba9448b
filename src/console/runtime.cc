/*
 * Formats text in memory and passes the finished bytes to the attached machine in one write.
 */
#include "src/console/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/console/platform.h"

namespace rozu {

int stream_vprintf(host::StreamId stream, const char* format, va_list args) {
  va_list copy;
  // Measuring uses up an argument list, so it works on a copy and leaves args fresh for the second
  // pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return -1;
  // The extra byte takes vsnprintf's terminating zero, which is not written to the stream.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  return machine().stream_write(stream, text.data(), static_cast<size_t>(n)) ? n : -1;
}

int stream_printf(host::StreamId stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = stream_vprintf(stream, format, args);
  va_end(args);
  return n;
}

void exit_program(int status) {
  machine().terminate(status & 0xFF);
  std::abort();  // terminate does not return
}

}  // namespace rozu
