// The PC-9801 keyboard as data: which characters each key types (JIS layout, JIS kana layout),
// and the key code words of the keys that type no character of their own.
#pragma once

#include <array>
#include <cstdint>

namespace rozu::host {

// One character key: its key code and the single bytes it types, plain and with SHIFT, in
// alphanumeric mode (ASCII) and in kana mode (half-width kana, Shift_JIS 0xA1-0xDF); 0 where
// the key types nothing in that place. The small kana and the kana punctuation (and ｦ) are the
// shifted places of their keys; '_' is SHIFT with the ﾛ key.
struct CharacterKeyRow {
  uint8_t key;
  uint8_t ascii;
  uint8_t ascii_shifted;
  uint8_t kana;
  uint8_t kana_shifted;
};

inline constexpr std::array<CharacterKeyRow, 49> kCharacterKeyRows = {{
    {0x01, '1', '!', 0xC7, 0},      // ﾇ
    {0x02, '2', '"', 0xCC, 0},      // ﾌ
    {0x03, '3', '#', 0xB1, 0xA7},   // ｱ ｧ
    {0x04, '4', '$', 0xB3, 0xA9},   // ｳ ｩ
    {0x05, '5', '%', 0xB4, 0xAA},   // ｴ ｪ
    {0x06, '6', '&', 0xB5, 0xAB},   // ｵ ｫ
    {0x07, '7', '\'', 0xD4, 0xAC},  // ﾔ ｬ
    {0x08, '8', '(', 0xD5, 0xAD},   // ﾕ ｭ
    {0x09, '9', ')', 0xD6, 0xAE},   // ﾖ ｮ
    {0x0A, '0', 0, 0xDC, 0xA6},     // ﾜ ｦ
    {0x0B, '-', '=', 0xCE, 0},      // ﾎ
    {0x0C, '^', '`', 0xCD, 0},      // ﾍ
    {0x0D, '\\', '|', 0xB0, 0},     // ｰ
    {0x10, 'q', 'Q', 0xC0, 0},      // ﾀ
    {0x11, 'w', 'W', 0xC3, 0},      // ﾃ
    {0x12, 'e', 'E', 0xB2, 0xA8},   // ｲ ｨ
    {0x13, 'r', 'R', 0xBD, 0},      // ｽ
    {0x14, 't', 'T', 0xB6, 0},      // ｶ
    {0x15, 'y', 'Y', 0xDD, 0},      // ﾝ
    {0x16, 'u', 'U', 0xC5, 0},      // ﾅ
    {0x17, 'i', 'I', 0xC6, 0},      // ﾆ
    {0x18, 'o', 'O', 0xD7, 0},      // ﾗ
    {0x19, 'p', 'P', 0xBE, 0},      // ｾ
    {0x1A, '@', '~', 0xDE, 0},      // ﾞ
    {0x1B, '[', '{', 0xDF, 0xA2},   // ﾟ ｢
    {0x1D, 'a', 'A', 0xC1, 0},      // ﾁ
    {0x1E, 's', 'S', 0xC4, 0},      // ﾄ
    {0x1F, 'd', 'D', 0xBC, 0},      // ｼ
    {0x20, 'f', 'F', 0xCA, 0},      // ﾊ
    {0x21, 'g', 'G', 0xB7, 0},      // ｷ
    {0x22, 'h', 'H', 0xB8, 0},      // ｸ
    {0x23, 'j', 'J', 0xCF, 0},      // ﾏ
    {0x24, 'k', 'K', 0xC9, 0},      // ﾉ
    {0x25, 'l', 'L', 0xD8, 0},      // ﾘ
    {0x26, ';', '+', 0xDA, 0},      // ﾚ
    {0x27, ':', '*', 0xB9, 0},      // ｹ
    {0x28, ']', '}', 0xD1, 0xA3},   // ﾑ ｣
    {0x29, 'z', 'Z', 0xC2, 0xAF},   // ﾂ ｯ
    {0x2A, 'x', 'X', 0xBB, 0},      // ｻ
    {0x2B, 'c', 'C', 0xBF, 0},      // ｿ
    {0x2C, 'v', 'V', 0xCB, 0},      // ﾋ
    {0x2D, 'b', 'B', 0xBA, 0},      // ｺ
    {0x2E, 'n', 'N', 0xD0, 0},      // ﾐ
    {0x2F, 'm', 'M', 0xD3, 0},      // ﾓ
    {0x30, ',', '<', 0xC8, 0xA4},   // ﾈ ､
    {0x31, '.', '>', 0xD9, 0xA1},   // ﾙ ｡
    {0x32, '/', '?', 0xD2, 0xA5},   // ﾒ ･
    {0x33, 0, '_', 0xDB, 0},        // ﾛ
    {0x34, ' ', 0, 0, 0},           // SPACE
}};

// The keys without a character of their own (RETURN, ESC, BS, TAB and SPACE carry their control
// character or blank in the low byte).
enum class SpecialKey : uint8_t {
  kReturn,
  kEsc,
  kBackspace,
  kTab,
  kSpace,
  kXfer,
  kNfer,
  kRollUp,
  kRollDown,
  kInsert,
  kDelete,
  kUp,
  kLeft,
  kRight,
  kDown,
  kHomeClr,
  kHelp,
  kF1,  // kF1 + n - 1 is fn, up to f10
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kVf1,  // kVf1 + n - 1 is vfn, up to vf5
  kVf2,
  kVf3,
  kVf4,
  kVf5,
};

// A special key's code word, and the code words of its own with SHIFT and with CTRL that the
// keyboard BIOS gives instead (0: none, the plain code stands and only the shift byte tells).
struct SpecialKeyRow {
  SpecialKey key;
  uint16_t code;
  uint16_t shift_code;
  uint16_t ctrl_code;
};

// In the order of SpecialKey.
inline constexpr std::array<SpecialKeyRow, 32> kSpecialKeyRows = {{
    {SpecialKey::kReturn, 0x1C0D, 0, 0},         {SpecialKey::kEsc, 0x001B, 0, 0},
    {SpecialKey::kBackspace, 0x0E08, 0, 0},      {SpecialKey::kTab, 0x0F09, 0, 0},
    {SpecialKey::kSpace, 0x3420, 0, 0},          {SpecialKey::kXfer, 0x3500, 0xA500, 0xB500},
    {SpecialKey::kNfer, 0x5100, 0xA100, 0xB100}, {SpecialKey::kRollUp, 0x3600, 0, 0},
    {SpecialKey::kRollDown, 0x3700, 0, 0},       {SpecialKey::kInsert, 0x3800, 0, 0},
    {SpecialKey::kDelete, 0x3900, 0, 0},         {SpecialKey::kUp, 0x3A00, 0, 0},
    {SpecialKey::kLeft, 0x3B00, 0, 0},           {SpecialKey::kRight, 0x3C00, 0, 0},
    {SpecialKey::kDown, 0x3D00, 0, 0},           {SpecialKey::kHomeClr, 0x3E00, 0xAE00, 0},
    {SpecialKey::kHelp, 0x3F00, 0, 0},           {SpecialKey::kF1, 0x6200, 0x8200, 0x9200},
    {SpecialKey::kF2, 0x6300, 0x8300, 0x9300},   {SpecialKey::kF3, 0x6400, 0x8400, 0x9400},
    {SpecialKey::kF4, 0x6500, 0x8500, 0x9500},   {SpecialKey::kF5, 0x6600, 0x8600, 0x9600},
    {SpecialKey::kF6, 0x6700, 0x8700, 0x9700},   {SpecialKey::kF7, 0x6800, 0x8800, 0x9800},
    {SpecialKey::kF8, 0x6900, 0x8900, 0x9900},   {SpecialKey::kF9, 0x6A00, 0x8A00, 0x9A00},
    {SpecialKey::kF10, 0x6B00, 0x8B00, 0x9B00},  {SpecialKey::kVf1, 0x5200, 0xC200, 0xD200},
    {SpecialKey::kVf2, 0x5300, 0xC300, 0xD300},  {SpecialKey::kVf3, 0x5400, 0xC400, 0xD400},
    {SpecialKey::kVf4, 0x5500, 0xC500, 0xD500},  {SpecialKey::kVf5, 0x5600, 0xC600, 0xD600},
}};

}  // namespace rozu::host
