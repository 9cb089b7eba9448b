/*
 * Turns characters, control codes and special keys into key strokes. The character rows are
 * inverted at compile time into a table indexed by byte, which both byte_key_event and
 * control_key_event look up; a code point is first reduced to such a byte. Special keys index
 * their own rows directly. Two static_asserts guard the row properties these look-ups rest on.
 */
#include "host/machine/pc98_keyboard.h"

#include <array>

namespace rozu::host {

namespace {

struct KeyOfByte {
  uint8_t key = 0;  // 0: no key types the byte
  bool shifted = false;
};

constexpr std::array<KeyOfByte, 256> make_key_of_byte() {
  std::array<KeyOfByte, 256> table{};
  auto place = [&table](uint8_t byte, uint8_t key, bool shifted) {
    // A zero marks an empty place in a row, so entry 0 keeps key 0 and byte 0 has no stroke.
    if (byte != 0) table[byte] = KeyOfByte{key, shifted};
  };
  for (const CharacterKeyRow& row : kCharacterKeyRows) {
    place(row.ascii, row.key, false);
    place(row.ascii_shifted, row.key, true);
    place(row.kana, row.key, false);
    place(row.kana_shifted, row.key, true);
  }
  return table;
}

constexpr std::array<KeyOfByte, 256> kKeyOfByte = make_key_of_byte();

constexpr bool each_byte_on_one_key() {
  std::array<int, 256> places{};
  for (const CharacterKeyRow& row : kCharacterKeyRows) {
    for (uint8_t byte : {row.ascii, row.ascii_shifted, row.kana, row.kana_shifted}) {
      // A byte placed twice would otherwise keep only the key placed last.
      if (byte != 0 && ++places[byte] > 1) return false;
    }
  }
  return true;
}
static_assert(each_byte_on_one_key(), "a byte stands on two keys of kCharacterKeyRows");

constexpr bool special_rows_in_order() {
  for (size_t i = 0; i < kSpecialKeyRows.size(); ++i) {
    if (static_cast<size_t>(kSpecialKeyRows[i].key) != i) return false;
  }
  return true;
}
static_assert(special_rows_in_order(), "kSpecialKeyRows must follow the order of SpecialKey");

// The key goes in the high byte and the character in the low one: key 0x1D with 0x61 gives 0x1D61.
KeyEvent stroke(uint8_t key, uint8_t character, uint8_t shift) {
  return KeyEvent{static_cast<uint16_t>((key << 8) | character), shift};
}

}  // namespace

std::optional<KeyEvent> byte_key_event(uint8_t byte) {
  KeyOfByte k = kKeyOfByte[byte];
  if (k.key == 0) return std::nullopt;
  return stroke(k.key, byte, k.shifted ? kShiftBit : 0);
}

std::optional<KeyEvent> code_point_key_event(char32_t ch) {
  if (ch >= 0x20 && ch <= 0x7E) return byte_key_event(static_cast<uint8_t>(ch));
  // U+FF71 becomes 0x10 + 0xA1 = 0xB1.
  if (ch >= 0xFF61 && ch <= 0xFF9F) return byte_key_event(static_cast<uint8_t>(ch - 0xFF61 + 0xA1));
  return std::nullopt;
}

std::optional<KeyEvent> control_key_event(uint8_t control) {
  if (control < 0x01 || control > 0x1A) return std::nullopt;
  // 0x03 looks up 'a' + 2 = 'c'; the stroke takes that key but keeps 0x03 as its character.
  KeyOfByte letter = kKeyOfByte['a' + control - 1];
  return stroke(letter.key, control, kCtrlBit);
}

KeyEvent special_key_event(SpecialKey key, KeyMods mods) {
  const SpecialKeyRow& row = kSpecialKeyRows[static_cast<size_t>(key)];
  uint16_t code = row.code;
  // A zero code means the key has none for that modifier, so CTRL+SHIFT can still fall through to
  // the SHIFT code.
  if (mods.ctrl && row.ctrl_code != 0) {
    code = row.ctrl_code;
  } else if (mods.shift && row.shift_code != 0) {
    code = row.shift_code;
  }
  auto shift = static_cast<uint8_t>((mods.shift ? kShiftBit : 0) | (mods.ctrl ? kCtrlBit : 0));
  return KeyEvent{code, shift};
}

}  // namespace rozu::host
