/*
 * Sorts a raw key word into a KeyClass, then looks up the command for that class in the current
 * session state. The keymap is a constant table, so a change of behaviour is normally a change of
 * rows. Keys without a row of their own give kPassBack in the empty state but kNothing in the
 * other two.
 */
#include "host/ime/keymap.h"

#include <array>

namespace rozu::host {
namespace {

// A new row has to stand above its state's kAny row, or command_for returns before reaching it.
struct KeymapRow {
  SessionState state;
  KeyClass key;
  Command command;
};

using S = SessionState;
using K = KeyClass;
using C = Command;

// The first row that matches wins; a state's kAny row ends its rows.
constexpr std::array kKeymap = {
    KeymapRow{S::kEmpty, K::kCharacter, C::kInsert},
    KeymapRow{S::kEmpty, K::kShiftXfer, C::kTakeBack},
    KeymapRow{S::kEmpty, K::kAny, C::kPassBack},

    KeymapRow{S::kComposing, K::kCharacter, C::kInsert},
    KeymapRow{S::kComposing, K::kSpace, C::kConvert},
    KeymapRow{S::kComposing, K::kXfer, C::kConvert},
    KeymapRow{S::kComposing, K::kReturn, C::kCommitKana},
    KeymapRow{S::kComposing, K::kBackspace, C::kBackspace},
    KeymapRow{S::kComposing, K::kEscape, C::kCancel},
    KeymapRow{S::kComposing, K::kF6, C::kTransliterate},
    KeymapRow{S::kComposing, K::kF7, C::kTransliterate},
    KeymapRow{S::kComposing, K::kF8, C::kTransliterate},
    KeymapRow{S::kComposing, K::kF9, C::kTransliterate},
    KeymapRow{S::kComposing, K::kF10, C::kTransliterate},
    KeymapRow{S::kComposing, K::kAny, C::kNothing},

    KeymapRow{S::kConverting, K::kSpace, C::kNextCandidate},
    KeymapRow{S::kConverting, K::kXfer, C::kNextCandidate},
    KeymapRow{S::kConverting, K::kDown, C::kNextCandidate},
    KeymapRow{S::kConverting, K::kUp, C::kPreviousCandidate},
    KeymapRow{S::kConverting, K::kLeft, C::kFocusLeft},
    KeymapRow{S::kConverting, K::kRight, C::kFocusRight},
    KeymapRow{S::kConverting, K::kShiftLeft, C::kShrink},
    KeymapRow{S::kConverting, K::kShiftRight, C::kGrow},
    KeymapRow{S::kConverting, K::kReturn, C::kCommitAll},
    KeymapRow{S::kConverting, K::kEscape, C::kBackToComposing},
    KeymapRow{S::kConverting, K::kBackspace, C::kBackToComposing},
    KeymapRow{S::kConverting, K::kCharacter, C::kCommitAndInsert},
    KeymapRow{S::kConverting, K::kAny, C::kNothing},
};

// Printable ASCII without the space, and the single-byte half-width kana.
bool is_character(uint8_t c) { return (c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }

}  // namespace

// The key code decides first and the character byte only afterwards, so Return (0x1C) and
// Backspace (0x0E), though below 0x34, are never taken for characters. Shift matters only to XFER,
// Left and Right.
KeyClass classify_key(uint16_t key, uint8_t shift) {
  auto code = static_cast<uint8_t>(key >> 8);
  auto c = static_cast<uint8_t>(key);
  bool shifted = (shift & kShiftBit) != 0;
  switch (code) {
    case kKeySpace:
      return K::kSpace;
    case kKeyXfer:
      return shifted ? K::kShiftXfer : K::kXfer;
    case kKeyShiftXfer:
      return K::kShiftXfer;
    case kKeyReturn:
      return K::kReturn;
    case kKeyBackspace:
      return K::kBackspace;
    case kKeyUp:
      return K::kUp;
    case kKeyDown:
      return K::kDown;
    case kKeyLeft:
      return shifted ? K::kShiftLeft : K::kLeft;
    case kKeyRight:
      return shifted ? K::kShiftRight : K::kRight;
    case kKeyF6:
      return K::kF6;
    // F7 to F10 follow F6 without a gap: 0x68 to 0x6B.
    case kKeyF6 + 1:
      return K::kF7;
    case kKeyF6 + 2:
      return K::kF8;
    case kKeyF6 + 3:
      return K::kF9;
    case kKeyF6 + 4:
      return K::kF10;
    default:
      break;
  }
  // Escape is known by its character, with a key code of 0.
  if (code == 0 && c == kCharEscape) return K::kEscape;
  // Both bytes must fit: 0x1D61 is a character, but 0x4A31 is kOther, its code being above 0x33.
  if (code <= 0x33 && is_character(c)) return K::kCharacter;
  return K::kOther;
}

Command command_for(SessionState state, KeyClass key) {
  for (const KeymapRow& row : kKeymap) {
    if (row.state == state && (row.key == key || row.key == K::kAny)) return row.command;
  }
  // Each of the three states has a kAny row, so only a state without rows gets here.
  return C::kNothing;
}

uint16_t passed_back_code(uint16_t key) {
  auto code = static_cast<uint8_t>(key >> 8);
  uint8_t c = static_cast<uint8_t>(key);
  // Codes 0x36 to 0x3F get the low byte 0x61 to 0x6A, whatever it was before: Up, 0x3A00, becomes
  // 0x3A65. Other keys stay unchanged.
  if (code >= 0x36 && code <= 0x3F) c = static_cast<uint8_t>(code + 0x2B);
  return static_cast<uint16_t>((code << 8) | c);
}

}  // namespace rozu::host
