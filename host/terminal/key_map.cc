#include "host/terminal/key_map.h"

#include <array>

namespace rozu::host {

namespace {

struct ByteKey {
  uint8_t byte;
  uint8_t key;
  bool shifted;
};

// Every single byte a PC-9801 key types: the byte, its key's code, and whether SHIFT types it.
// Letters and symbols by the JIS layout, half-width kana by the JIS kana layout (the small kana
// and the bracket and comma marks on their keys' shifted places).
constexpr ByteKey kByteKeys[] = {
    {0x20, 0x34, false},
    {0x21, 0x01, true},
    {0x22, 0x02, true},
    {0x23, 0x03, true},
    {0x24, 0x04, true},
    {0x25, 0x05, true},
    {0x26, 0x06, true},
    {0x27, 0x07, true},
    {0x28, 0x08, true},
    {0x29, 0x09, true},
    {0x2A, 0x27, true},
    {0x2B, 0x26, true},
    {0x2C, 0x30, false},
    {0x2D, 0x0B, false},
    {0x2E, 0x31, false},
    {0x2F, 0x32, false},
    {0x30, 0x0A, false},
    {0x31, 0x01, false},
    {0x32, 0x02, false},
    {0x33, 0x03, false},
    {0x34, 0x04, false},
    {0x35, 0x05, false},
    {0x36, 0x06, false},
    {0x37, 0x07, false},
    {0x38, 0x08, false},
    {0x39, 0x09, false},
    {0x3A, 0x27, false},
    {0x3B, 0x26, false},
    {0x3C, 0x30, true},
    {0x3D, 0x0B, true},
    {0x3E, 0x31, true},
    {0x3F, 0x32, true},
    {0x40, 0x1A, false},
    {0x41, 0x1D, true},
    {0x42, 0x2D, true},
    {0x43, 0x2B, true},
    {0x44, 0x1F, true},
    {0x45, 0x12, true},
    {0x46, 0x20, true},
    {0x47, 0x21, true},
    {0x48, 0x22, true},
    {0x49, 0x17, true},
    {0x4A, 0x23, true},
    {0x4B, 0x24, true},
    {0x4C, 0x25, true},
    {0x4D, 0x2F, true},
    {0x4E, 0x2E, true},
    {0x4F, 0x18, true},
    {0x50, 0x19, true},
    {0x51, 0x10, true},
    {0x52, 0x13, true},
    {0x53, 0x1E, true},
    {0x54, 0x14, true},
    {0x55, 0x16, true},
    {0x56, 0x2C, true},
    {0x57, 0x11, true},
    {0x58, 0x2A, true},
    {0x59, 0x15, true},
    {0x5A, 0x29, true},
    {0x5B, 0x1B, false},
    {0x5C, 0x0D, false},
    {0x5D, 0x28, false},
    {0x5E, 0x0C, false},
    {0x5F, 0x33, true},
    {0x60, 0x0C, true},
    {0x61, 0x1D, false},
    {0x62, 0x2D, false},
    {0x63, 0x2B, false},
    {0x64, 0x1F, false},
    {0x65, 0x12, false},
    {0x66, 0x20, false},
    {0x67, 0x21, false},
    {0x68, 0x22, false},
    {0x69, 0x17, false},
    {0x6A, 0x23, false},
    {0x6B, 0x24, false},
    {0x6C, 0x25, false},
    {0x6D, 0x2F, false},
    {0x6E, 0x2E, false},
    {0x6F, 0x18, false},
    {0x70, 0x19, false},
    {0x71, 0x10, false},
    {0x72, 0x13, false},
    {0x73, 0x1E, false},
    {0x74, 0x14, false},
    {0x75, 0x16, false},
    {0x76, 0x2C, false},
    {0x77, 0x11, false},
    {0x78, 0x2A, false},
    {0x79, 0x15, false},
    {0x7A, 0x29, false},
    {0x7B, 0x1B, true},
    {0x7C, 0x0D, true},
    {0x7D, 0x28, true},
    {0x7E, 0x1A, true},
    {0xA1, 0x31, true},
    {0xA2, 0x1B, true},
    {0xA3, 0x28, true},
    {0xA4, 0x30, true},
    {0xA5, 0x32, true},
    {0xA6, 0x0A, true},
    {0xA7, 0x03, true},
    {0xA8, 0x12, true},
    {0xA9, 0x04, true},
    {0xAA, 0x05, true},
    {0xAB, 0x06, true},
    {0xAC, 0x07, true},
    {0xAD, 0x08, true},
    {0xAE, 0x09, true},
    {0xAF, 0x29, true},
    {0xB0, 0x0D, false},
    {0xB1, 0x03, false},
    {0xB2, 0x12, false},
    {0xB3, 0x04, false},
    {0xB4, 0x05, false},
    {0xB5, 0x06, false},
    {0xB6, 0x14, false},
    {0xB7, 0x21, false},
    {0xB8, 0x22, false},
    {0xB9, 0x27, false},
    {0xBA, 0x2D, false},
    {0xBB, 0x2A, false},
    {0xBC, 0x1F, false},
    {0xBD, 0x13, false},
    {0xBE, 0x19, false},
    {0xBF, 0x2B, false},
    {0xC0, 0x10, false},
    {0xC1, 0x1D, false},
    {0xC2, 0x29, false},
    {0xC3, 0x11, false},
    {0xC4, 0x1E, false},
    {0xC5, 0x16, false},
    {0xC6, 0x17, false},
    {0xC7, 0x01, true},
    {0xC8, 0x30, false},
    {0xC9, 0x24, false},
    {0xCA, 0x20, false},
    {0xCB, 0x2C, false},
    {0xCC, 0x02, false},
    {0xCD, 0x0C, false},
    {0xCE, 0x0B, false},
    {0xCF, 0x23, false},
    {0xD0, 0x2E, false},
    {0xD1, 0x28, false},
    {0xD2, 0x32, false},
    {0xD3, 0x2F, false},
    {0xD4, 0x07, false},
    {0xD5, 0x08, false},
    {0xD6, 0x09, false},
    {0xD7, 0x18, false},
    {0xD8, 0x25, false},
    {0xD9, 0x31, false},
    {0xDA, 0x26, false},
    {0xDB, 0x33, false},
    {0xDC, 0x0A, false},
    {0xDD, 0x15, false},
    {0xDE, 0x1A, false},
    {0xDF, 0x1B, false},
};

constexpr std::array<KeyOfByte, 256> make_key_of_byte() {
  std::array<KeyOfByte, 256> table{};
  for (const ByteKey& k : kByteKeys) table[k.byte] = KeyOfByte{k.key, k.shifted};
  return table;
}

constexpr std::array<KeyOfByte, 256> kKeyOfByte = make_key_of_byte();

// Key codes of the special keys, plain and with their own SHIFT and CTRL codes (0: the plain
// code with the shift byte only).
struct SpecialCodes {
  uint8_t plain;
  uint8_t character;
  uint8_t with_shift;
  uint8_t with_ctrl;
};

constexpr SpecialCodes special_codes(TermKey key) {
  switch (key) {
    case TermKey::kEnter: return {0x1C, 0x0D, 0, 0};
    case TermKey::kEscape: return {0x00, 0x1B, 0, 0};
    case TermKey::kBackspace: return {0x0E, 0x08, 0, 0};
    case TermKey::kTab: return {0x0F, 0x09, 0, 0};
    case TermKey::kSpace: return {0x34, 0x20, 0, 0};
    case TermKey::kInsert: return {0x38, 0, 0, 0};
    case TermKey::kDelete: return {0x39, 0, 0, 0};
    case TermKey::kHome: return {0x3E, 0, 0xAE, 0};
    case TermKey::kEnd: return {0x3F, 0, 0, 0};
    case TermKey::kPageDown: return {0x36, 0, 0, 0};
    case TermKey::kPageUp: return {0x37, 0, 0, 0};
    case TermKey::kUp: return {0x3A, 0, 0, 0};
    case TermKey::kLeft: return {0x3B, 0, 0, 0};
    case TermKey::kRight: return {0x3C, 0, 0, 0};
    case TermKey::kDown: return {0x3D, 0, 0, 0};
    case TermKey::kF11: return {0x51, 0, 0xA1, 0xB1};  // NFER
    case TermKey::kF12: return {0x35, 0, 0xA5, 0xB5};  // XFER
    default: break;
  }
  // f1 to f10.
  auto n = static_cast<uint8_t>(static_cast<int>(key) - static_cast<int>(TermKey::kF1));
  return {static_cast<uint8_t>(0x62 + n), 0, static_cast<uint8_t>(0x82 + n),
          static_cast<uint8_t>(0x92 + n)};
}

KeyEvent make_event(uint8_t key, uint8_t character, uint8_t shift) {
  return KeyEvent{static_cast<uint16_t>((key << 8) | character), shift};
}

}  // namespace

KeyOfByte key_of_byte(uint8_t byte) { return kKeyOfByte[byte]; }

KeyEvent special_key_event(TermKey key, KeyMods mods) {
  SpecialCodes codes = special_codes(key);
  uint8_t shift = static_cast<uint8_t>((mods.shift ? kShiftBit : 0) | (mods.ctrl ? kCtrlBit : 0));
  uint8_t code = codes.plain;
  if (mods.ctrl && codes.with_ctrl != 0) {
    code = codes.with_ctrl;
  } else if (mods.shift && codes.with_shift != 0) {
    code = codes.with_shift;
  }
  return make_event(code, codes.character, shift);
}

std::optional<KeyEvent> character_key_event(uint32_t ch) {
  if (ch >= 0x01 && ch <= 0x1A) {
    // CTRL with a letter: the letter's key, the control character.
    KeyOfByte k = kKeyOfByte[0x60 + ch];
    return make_event(k.key, static_cast<uint8_t>(ch), kCtrlBit);
  }
  if (ch >= 0x20 && ch <= 0x7E) {
    KeyOfByte k = kKeyOfByte[ch];
    return make_event(k.key, static_cast<uint8_t>(ch), k.shifted ? kShiftBit : 0);
  }
  if (ch >= 0xFF61 && ch <= 0xFF9F) {
    auto byte = static_cast<uint8_t>(ch - 0xFF61 + 0xA1);
    KeyOfByte k = kKeyOfByte[byte];
    return make_event(k.key, byte, static_cast<uint8_t>(kKanaBit | (k.shifted ? kShiftBit : 0)));
  }
  return std::nullopt;
}

}  // namespace rozu::host
