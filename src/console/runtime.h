// The parts of the MS-DOS C runtime the program calls: formatted writes to its streams and exit.
#pragma once

#include <cstdarg>

#include "host/machine/port.h"

namespace rozu {

// fprintf to a stream; returns the number of bytes written, or -1 when the write failed.
int stream_printf(host::StreamId stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int stream_vprintf(host::StreamId stream, const char* format, va_list args);

// exit: flushes and closes every stream and ends the program with `status` (-1 is seen as 255).
[[noreturn]] void exit_program(int status);

}  // namespace rozu
