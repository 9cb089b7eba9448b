// The terminal's keys as PC-9801 key strokes: character keys by the PC-9801 layout, and the
// special keys by the terminal front's key map (which terminal key stands for which PC-9801 key).
#pragma once

#include <cstdint>
#include <optional>

#include "host/machine/keyboard.h"
#include "host/machine/pc98_keyboard.h"

namespace rozu::host {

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

}  // namespace rozu::host
