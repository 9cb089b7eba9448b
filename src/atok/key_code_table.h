// The key-code table: for every byte value the PC-9801 key code word (high byte the key code,
// low byte the character code) that is sent to ATOK8 for that byte. Slots whose byte values
// carry no character name the keys without one (XFER, the cursor keys, RETURN, ...), so that a
// single byte can name any key the program sends.
#pragma once

#include <array>
#include <cstdint>

namespace rozu {

// Slot numbers of the keys the options name.
inline constexpr uint8_t KEY_SLOT_XFER = 0x00;
inline constexpr uint8_t KEY_SLOT_RETURN = 0x1E;
inline constexpr uint8_t KEY_SLOT_SPACE = 0x20;

// Fills the table; the program calls it first thing. Every slot not filled holds 0.
void build_key_code_table();

// The 256 key code words, indexed by an unsigned byte.
const std::array<uint16_t, 256>& key_code_table();

// Clears the table (tests).
void reset_key_code_table();

}  // namespace rozu
