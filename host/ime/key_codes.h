// The PC-9801 key codes of characters and named keys, as a keyboard gives them: for drivers of
// the input method that type text (the benchmark, the tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rozu::host {

struct KeyStroke {
  uint16_t code = 0;  // high byte key code, low byte character
  uint8_t shift = 0;
};

// The key stroke of an ASCII character or half-width kana byte; 0 for bytes without a key.
uint16_t character_key_code(uint8_t byte);
// Named keys: SPACE XFER NFER RET ESC BS TAB INS DEL HOME HELP ROLLUP ROLLDOWN UP DOWN LEFT
// RIGHT F1..F10, with the prefix "S-" for SHIFT.
std::optional<KeyStroke> stroke_of_named_key(std::string_view name);

}  // namespace rozu::host
