// The named keys of key scripts ({RET}, {S-F1} ...) and their PC-9801 key code words.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rozu::host {

struct NamedKey {
  std::string_view name;
  uint16_t code;        // key code word of the plain key
  uint8_t shift;        // shift byte the key implies (SHIFT for CLR)
  uint16_t shift_code;  // code of its own with SHIFT, 0: the plain code and the SHIFT bit
  uint16_t ctrl_code;   // code of its own with CTRL, 0: the plain code and the CTRL bit
};

inline constexpr std::array<NamedKey, 39> kNamedKeys = {{
    {"RET", 0x1C0D, 0, 0, 0},
    {"RETURN", 0x1C0D, 0, 0, 0},
    {"ESC", 0x001B, 0, 0, 0},
    {"BS", 0x0E08, 0, 0, 0},
    {"TAB", 0x0F09, 0, 0, 0},
    {"SPACE", 0x3420, 0, 0, 0},
    {"INS", 0x3800, 0, 0, 0},
    {"DEL", 0x3900, 0, 0, 0},
    {"HOME", 0x3E00, 0, 0xAE00, 0},
    {"CLR", 0xAE00, 0x01, 0xAE00, 0},
    {"HELP", 0x3F00, 0, 0, 0},
    {"ROLLUP", 0x3600, 0, 0, 0},
    {"ROLLDOWN", 0x3700, 0, 0, 0},
    {"UP", 0x3A00, 0, 0, 0},
    {"DOWN", 0x3D00, 0, 0, 0},
    {"LEFT", 0x3B00, 0, 0, 0},
    {"RIGHT", 0x3C00, 0, 0, 0},
    {"XFER", 0x3500, 0, 0xA500, 0xB500},
    {"NFER", 0x5100, 0, 0xA100, 0xB100},
    {"F1", 0x6200, 0, 0x8200, 0x9200},
    {"F2", 0x6300, 0, 0x8300, 0x9300},
    {"F3", 0x6400, 0, 0x8400, 0x9400},
    {"F4", 0x6500, 0, 0x8500, 0x9500},
    {"F5", 0x6600, 0, 0x8600, 0x9600},
    {"F6", 0x6700, 0, 0x8700, 0x9700},
    {"F7", 0x6800, 0, 0x8800, 0x9800},
    {"F8", 0x6900, 0, 0x8900, 0x9900},
    {"F9", 0x6A00, 0, 0x8A00, 0x9A00},
    {"F10", 0x6B00, 0, 0x8B00, 0x9B00},
    {"VF1", 0x5200, 0, 0xC200, 0xD200},
    {"VF2", 0x5300, 0, 0xC300, 0xD300},
    {"VF3", 0x5400, 0, 0xC400, 0xD400},
    {"VF4", 0x5500, 0, 0xC500, 0xD500},
    {"VF5", 0x5600, 0, 0xC600, 0xD600},
    // Spellings of the keys' labels.
    {"ROLL-UP", 0x3600, 0, 0, 0},
    {"ROLL-DOWN", 0x3700, 0, 0, 0},
    {"HOME/CLR", 0x3E00, 0, 0xAE00, 0},
    {"ENTER", 0x1C0D, 0, 0, 0},
    {"BACKSPACE", 0x0E08, 0, 0, 0},
}};

}  // namespace rozu::host
