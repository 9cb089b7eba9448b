// Line result codes: what converting one source line ends with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rozu {

inline constexpr int16_t LINE_NEXT = 0;
inline constexpr int16_t LINE_ABORT = -1;
inline constexpr int16_t LINE_RECONVERT = -2;
inline constexpr int16_t LINE_SKIP = -3;
inline constexpr int16_t LINE_INSERT = -4;
inline constexpr int16_t LINE_EDIT = -5;
// A positive code is the 0-based position in the source text at which the user aborted.

// Every text buffer of a line (result text, committed text, passage) holds what a source line of
// 511 bytes can produce: a source byte gives at most two result bytes.
inline constexpr size_t LINE_TEXT_SIZE = 1024;

}  // namespace rozu
