/*
 * Translates terminal keys and characters into PC-9801 key strokes. Special keys are first mapped
 * to their PC-9801 key and then passed on with their modifiers; characters are split into control
 * characters and code points, and kana get the kana bit added.
 */
#include "host/terminal/key_map.h"

namespace rozu::host {

namespace {

// The PC-9801 key each terminal key stands for.
constexpr SpecialKey pc98_key(TermKey key) {
  // clang-format off
  switch (key) {
    case TermKey::kEnter: return SpecialKey::kReturn;
    case TermKey::kEscape: return SpecialKey::kEsc;
    case TermKey::kBackspace: return SpecialKey::kBackspace;
    case TermKey::kTab: return SpecialKey::kTab;
    case TermKey::kSpace: return SpecialKey::kSpace;
    case TermKey::kInsert: return SpecialKey::kInsert;
    case TermKey::kDelete: return SpecialKey::kDelete;
    case TermKey::kHome: return SpecialKey::kHomeClr;
    case TermKey::kEnd: return SpecialKey::kHelp;
    // ROLL UP moves the text up and so shows what lies below, which is what PgDn does.
    case TermKey::kPageDown: return SpecialKey::kRollUp;
    case TermKey::kPageUp: return SpecialKey::kRollDown;
    case TermKey::kUp: return SpecialKey::kUp;
    case TermKey::kLeft: return SpecialKey::kLeft;
    case TermKey::kRight: return SpecialKey::kRight;
    case TermKey::kDown: return SpecialKey::kDown;
    case TermKey::kF11: return SpecialKey::kNfer;
    case TermKey::kF12: return SpecialKey::kXfer;
    // Only kF1 to kF10 come here. A new TermKey needs a case of its own, or the sum below would
    // turn it into an unrelated key.
    default: break;
  }
  // clang-format on
  // F1 to F10 are f1 to f10.
  return static_cast<SpecialKey>(static_cast<int>(SpecialKey::kF1) + static_cast<int>(key) -
                                 static_cast<int>(TermKey::kF1));
}

}  // namespace

KeyEvent special_key_event(TermKey key, KeyMods mods) {
  // pc98_key returns a SpecialKey, which selects the other overload, so this is no recursion.
  return special_key_event(pc98_key(key), mods);
}

std::optional<KeyEvent> character_key_event(uint32_t ch) {
  if (ch < 0x20) return control_key_event(static_cast<uint8_t>(ch));
  std::optional<KeyEvent> key = code_point_key_event(ch);
  // Half-width kana are typed in kana mode.
  if (key && ch >= 0xFF61) key->shift = static_cast<uint8_t>(key->shift | kKanaBit);
  // Still empty when the code point has no key; a SHIFT set for a kana is kept beside the kana
  // bit.
  return key;
}

}  // namespace rozu::host
