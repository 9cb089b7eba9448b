// The byte layout of the parameter block the program hands the input method (little-endian
// words; a far pointer is an offset word, then a segment word).
#pragma once

#include <cstdint>

namespace rozu::host::param_block {

inline constexpr uint16_t kValue = 0;
inline constexpr uint16_t kKeyCode = 2;
inline constexpr uint16_t kKeyExtra = 4;
inline constexpr uint16_t kCommitLength = 6;
inline constexpr uint16_t kCommitText = 8;
inline constexpr uint16_t kCompositionLength = 36;
inline constexpr uint16_t kCompositionText = 38;
inline constexpr uint16_t kCompositionAttrs = 42;
inline constexpr uint16_t kGuideLength = 46;
inline constexpr uint16_t kGuideText = 48;
inline constexpr uint16_t kGuideAttrs = 52;
inline constexpr uint16_t kStatusFlags = 58;

}  // namespace rozu::host::param_block
