// The PC-9801's single-byte graphic characters (bytes 0x80-0x9F and 0xE0-0xFF of its character
// set) as Unicode. The line-drawing characters are the light box-drawing ones, as both fronts show
// them.
#pragma once

#include <array>
#include <cstdint>

namespace rozu::host {

// Code point of graphic byte 0x80 + i (i < 32) and 0xE0 + i (i < 32); 0x20 where the character
// set has nothing to show.
// clang-format off
inline constexpr std::array<char32_t, 32> kGraphicChars80 = {
    U'▁', U'▂', U'▃', U'▄', U'▅', U'▆', U'▇', U'█',  // 0x80-0x87: lower blocks, 1/8 to full
    U'▏', U'▎', U'▍', U'▌', U'▋', U'▊', U'▉', U'┼',  // 0x88-0x8F: left blocks, crossing
    U'┴', U'┬', U'┤', U'├', U'▔', U'─', U'│', U'▕',  // 0x90-0x97: joins, lines
    U'┌', U'┐', U'└', U'┘', U'╭', U'╮', U'╰', U'╯',  // 0x98-0x9F: corners, round corners
};
// clang-format on

// clang-format off
inline constexpr std::array<char32_t, 32> kGraphicCharsE0 = {
    U'═', U'╞', U'╪', U'╡', U'◢', U'◣', U'◥', U'◤',  // 0xE0-0xE7: double lines, triangles
    U'♠', U'♥', U'♦', U'♣', U'●', U'○', U'╱', U'╲',  // 0xE8-0xEF: card suits, circles, diagonals
    U'╳', U'円', U'年', U'月', U'日', U'時', U'分', U'秒',  // 0xF0-0xF7: cross, date and money
    U' ', U' ', U' ', U' ', U'\\', U' ', U' ', U' ',  // 0xF8-0xFF: backslash at 0xFC
};
// clang-format on

}  // namespace rozu::host
