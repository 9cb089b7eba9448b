// The PC-9801 keyboard: which key stroke (key code word and shift byte) types a character, and the
// strokes of the special keys, as a real keyboard and its BIOS give them. The fronts (key scripts,
// the terminal) and the input method's drivers all type through this one layout.
#pragma once

#include <cstdint>
#include <optional>

#include "host/machine/keyboard.h"
#include "host/machine/pc98_key_rows.h"

namespace rozu::host {

// Bits of the shift byte.
inline constexpr uint8_t kShiftBit = 0x01;
inline constexpr uint8_t kKanaBit = 0x04;
inline constexpr uint8_t kCtrlBit = 0x10;

// Modifiers held with a key.
struct KeyMods {
  bool shift = false;
  bool ctrl = false;
};

// The stroke that types single byte `byte` (ASCII 0x20-0x7E, half-width kana 0xA1-0xDF): its key's
// code with the byte, and SHIFT where the keyboard needs it (capitals, shifted symbols, '_', the
// small kana, ｡｢｣､･ and ｦ). The kana bit is left to the caller. nullopt for bytes no key types.
std::optional<KeyEvent> byte_key_event(uint8_t byte);

// The same for a code point: printable ASCII, and half-width kana U+FF61-U+FF9F as their bytes.
std::optional<KeyEvent> code_point_key_event(char32_t ch);

// CTRL with a letter: control character `control` (0x01 CTRL+A to 0x1A CTRL+Z) on the letter's
// key, with the CTRL bit; nullopt for other bytes.
std::optional<KeyEvent> control_key_event(uint8_t control);

// The stroke of a special key with `mods` in the shift byte; SHIFT and CTRL take the key's own
// codes where it has them (XFER, NFER, HOME/CLR with SHIFT, f1-f10, vf1-vf5), CTRL first.
KeyEvent special_key_event(SpecialKey key, KeyMods mods = {});

}  // namespace rozu::host
