// The terminal's keys as PC-9801 key strokes: character keys by the key that carries the
// character on the PC-9801 keyboard (JIS layout, JIS kana layout), and the special keys of the
// terminal front's key map.
#pragma once

#include <cstdint>
#include <optional>

#include "host/machine/keyboard.h"

namespace rozu::host {

// Shift-byte bits.
inline constexpr uint8_t kShiftBit = 0x01;
inline constexpr uint8_t kKanaBit = 0x04;
inline constexpr uint8_t kCtrlBit = 0x10;

// The keys of a terminal that are not characters.
enum class TermKey : uint8_t {
  kEnter,
  kEscape,
  kBackspace,
  kTab,
  kSpace,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageDown,
  kPageUp,
  kUp,
  kLeft,
  kRight,
  kDown,
  kF1,  // kF1 + n - 1 is Fn, up to F12
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// Modifiers the terminal reported with a key.
struct KeyMods {
  bool shift = false;
  bool ctrl = false;
};

// The key stroke of a special key with its modifiers: RETURN, ESC, BS, TAB, SPACE, INS, DEL,
// HOME/CLR, HELP (End), ROLL UP (PgDn), ROLL DOWN (PgUp), the arrows, f1 to f10, NFER (F11) and
// XFER (F12). SHIFT and CTRL set the shift byte; SHIFT+HOME/CLR, SHIFT/CTRL with f1 to f10 and with
// NFER and XFER take their own key codes as well.
KeyEvent special_key_event(TermKey key, KeyMods mods);

// The key stroke that types character `ch` (a Unicode code point): printable ASCII by its key
// (SHIFT for capitals and shifted symbols), half-width kana U+FF61 to U+FF9F by their kana key
// (kana bit set, SHIFT for the small kana and the shifted punctuation), control characters 0x01 to
// 0x1A as CTRL with the letter's key. Other characters give nothing: the PC-9801 keyboard has no
// key for them.
std::optional<KeyEvent> character_key_event(uint32_t ch);

// The PC-9801 key code (high byte of the key-code word) of the key carrying Shift_JIS single byte
// `byte` (0x20-0x7E, 0xA1-0xDF), and whether SHIFT types it; key 0 when no key carries it.
struct KeyOfByte {
  uint8_t key = 0;
  bool shifted = false;
};
KeyOfByte key_of_byte(uint8_t byte);

}  // namespace rozu::host
