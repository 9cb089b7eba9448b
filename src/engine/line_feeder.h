// The line feeder: types one source line into the input method, key stroke by key stroke, and
// holds a dialogue at every conversion point. Passages between "%%" markers and runs of two-byte
// characters are copied into the result as they stand.
#pragma once

#include <cstdint>

namespace rozu {

// Converts `source` (zero-terminated, trailing blanks already cut) into `result`
// (LINE_TEXT_SIZE bytes), which receives the result text on every return. Returns a line result
// code, or the 0-based position of the byte whose conversion point the user aborted.
int16_t feed_line(const char* source, char* result);

}  // namespace rozu
