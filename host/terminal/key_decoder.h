// What ncursesw's get_wch reports, turned into PC-9801 key strokes.
#pragma once

#include <map>
#include <optional>

#include "host/machine/keyboard.h"
#include "host/terminal/key_map.h"

namespace rozu::host {

struct ModifiedKey {
  TermKey key;
  KeyMods mods;
};

// The ncurses key codes with a fixed meaning (KEY_LEFT, KEY_SLEFT, KEY_F(13) ...): F13 to F24
// are SHIFT with F1 to F12, F25 to F36 CTRL, F37 to F48 CTRL and SHIFT.
std::optional<ModifiedKey> fixed_curses_key(int code);

// The modified key behind an extended key name of the terminal description ("kLFT5": CTRL with
// the left arrow; the digit is 1 + SHIFT 1 + ALT 2 + CTRL 4, no digit means SHIFT); ALT is
// ignored. Null for names that are not such keys.
std::optional<ModifiedKey> extended_key_name(const char* name);

// A character (get_wch returned OK): RETURN for CR and LF, ESC, BS for DEL and ^H, TAB, SPACE,
// the other characters by character_key_event.
std::optional<KeyEvent> decode_character(uint32_t ch);

class KeyDecoder {
 public:
  // Learns the key codes ncurses gave the terminal's extended key names, and teaches it the
  // usual sequences of Home, End and the modified cursor keys the description lacks. Needs the
  // screen set up.
  void bind_terminal_keys();

  // A key code (get_wch returned KEY_CODE_YES) as a key stroke; null for keys without one.
  std::optional<KeyEvent> decode_code(int code) const;

 private:
  void bind(int code, ModifiedKey key);

  std::map<int, ModifiedKey> bound_;
};

}  // namespace rozu::host
