// The keys the input method tells apart, and its keymap: (state, key) -> command, as data.
#pragma once

#include <cstdint>

#include "host/machine/pc98_keyboard.h"  // kShiftBit

namespace rozu::host {

enum class SessionState { kEmpty, kComposing, kConverting };

enum class KeyClass {
  kCharacter,  // ASCII or half-width kana in the low byte
  kSpace,
  kXfer,
  kShiftXfer,
  kReturn,
  kEscape,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kShiftLeft,
  kShiftRight,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kOther,
  kAny,  // keymap rows only: every key not listed before
};

enum class Command {
  kNothing,
  kPassBack,
  kInsert,
  kTakeBack,
  kConvert,
  kCommitKana,
  kBackspace,
  kCancel,
  kTransliterate,
  kNextCandidate,
  kPreviousCandidate,
  kFocusLeft,
  kFocusRight,
  kShrink,
  kGrow,
  kCommitAll,
  kBackToComposing,
  kCommitAndInsert,
};

// PC-9801 key codes (high byte of a key code word) the input method looks at.
inline constexpr uint8_t kKeySpace = 0x34;
inline constexpr uint8_t kKeyXfer = 0x35;
inline constexpr uint8_t kKeyShiftXfer = 0xA5;
inline constexpr uint8_t kKeyReturn = 0x1C;
inline constexpr uint8_t kKeyBackspace = 0x0E;
inline constexpr uint8_t kKeyUp = 0x3A;
inline constexpr uint8_t kKeyLeft = 0x3B;
inline constexpr uint8_t kKeyRight = 0x3C;
inline constexpr uint8_t kKeyDown = 0x3D;
inline constexpr uint8_t kKeyF6 = 0x67;
inline constexpr uint8_t kCharEscape = 0x1B;

KeyClass classify_key(uint16_t key, uint8_t shift);
Command command_for(SessionState state, KeyClass key);
// The key_extra word of a key that is passed back.
uint16_t passed_back_code(uint16_t key);

}  // namespace rozu::host
