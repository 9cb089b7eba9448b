/*
 * Runs tables of input against the key code and shift state expected for each. The first three
 * tests feed characters and terminal keys straight to the layout functions. The later ones start
 * one step earlier, from curses codes, terminfo names of extended keys and typed characters, and
 * mostly expect the same codes to come out. Inputs with no key must give an empty optional rather
 * than a default key.
 */
#include "host/terminal/key_map.h"

#include <gtest/gtest.h>

// Has to stand before the curses header, which declares its wide-character interface only when
// this is set.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "host/terminal/key_decoder.h"

namespace rozu::host {
namespace {

// The two members are shift, then ctrl.
constexpr KeyMods kPlain{};
constexpr KeyMods kShift{true, false};
constexpr KeyMods kCtrl{false, true};

TEST(KeyMapTest, CharacterKeys) {
  // The layout's strokes; half-width kana in kana mode, control characters as CTRL with a letter.
  struct Case {
    uint32_t ch;
    // The high byte goes with the key and the low byte with the character: a, A and CTRL+A all
    // have 0x1D above, with 0x61, 0x41 and 0x01 below. For half-width kana the low byte is the
    // code point less 0xFEC0, so 0xFF76 gives 0xB6.
    uint16_t code;
    // Bits that add up: 0x01 is SHIFT, 0x04 kana mode and 0x10 CTRL, so a shifted kana is 0x05.
    uint8_t shift;
  };
  const Case cases[] = {
      {'a', 0x1D61, 0x00},    {'A', 0x1D41, 0x01}, {'_', 0x335F, 0x01},
      {' ', 0x3420, 0x00},    {'~', 0x1A7E, 0x01}, {0xFF76, 0x14B6, 0x04},  // ｶ
      {0xFF67, 0x03A7, 0x05},  // ｧ, the shifted place of the ｱ key
      {0xFF9E, 0x1ADE, 0x04},  // ﾞ
      {0xFF62, 0x1BA2, 0x05},  // ｢
      {0x01, 0x1D01, 0x10},    // CTRL+A
      {0x19, 0x1519, 0x10},    // CTRL+Y
      {0x1A, 0x291A, 0x10},    // CTRL+Z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.ch);
    std::optional<KeyEvent> e = character_key_event(c.ch);
    // Stops the test at an empty result, since the lines below dereference it.
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->shift, c.shift);
  }
}

TEST(KeyMapTest, CharactersWithoutKeys) {
  // 0xFF60 and 0xFFA0 lie just outside the half-width kana, 0xFF61 to 0xFF9F. 0x7F has no key in
  // the layout, though decode_character turns it into BS before it gets that far.
  for (uint32_t ch : {0x00u, 0x1Cu, 0x1Fu, 0x7Fu, 0x80u, 0xE9u, 0x3042u, 0xFF60u, 0xFFA0u}) {
    SCOPED_TRACE(ch);
    EXPECT_FALSE(character_key_event(ch).has_value());
  }
}

TEST(KeyMapTest, SpecialKeys) {
  // Which PC-9801 key each terminal key stands for; the modifiers go through to the layout.
  struct Case {
    const char* name;
    TermKey key;
    KeyMods mods;
    // A modifier may change the code as well as the shift state: f10 goes from 0x6B00 to 0x8B00
    // with SHIFT, while CTRL+right keeps the 0x3C00 of the plain arrow.
    uint16_t code;
    uint8_t shift;
  };
  const Case cases[] = {
      {"RETURN", TermKey::kEnter, kPlain, 0x1C0D, 0},
      {"ESC", TermKey::kEscape, kPlain, 0x001B, 0},
      {"BS", TermKey::kBackspace, kPlain, 0x0E08, 0},
      {"TAB", TermKey::kTab, kPlain, 0x0F09, 0},
      {"SPACE", TermKey::kSpace, kPlain, 0x3420, 0},
      {"INS", TermKey::kInsert, kPlain, 0x3800, 0},
      {"DEL", TermKey::kDelete, kPlain, 0x3900, 0},
      {"HOME/CLR", TermKey::kHome, kPlain, 0x3E00, 0},
      {"SHIFT+HOME/CLR", TermKey::kHome, kShift, 0xAE00, 0x01},
      {"HELP", TermKey::kEnd, kPlain, 0x3F00, 0},
      {"ROLL UP", TermKey::kPageDown, kPlain, 0x3600, 0},
      {"ROLL DOWN", TermKey::kPageUp, kPlain, 0x3700, 0},
      {"up", TermKey::kUp, kPlain, 0x3A00, 0},
      {"left", TermKey::kLeft, kPlain, 0x3B00, 0},
      {"right", TermKey::kRight, kPlain, 0x3C00, 0},
      {"down", TermKey::kDown, kPlain, 0x3D00, 0},
      {"CTRL+right", TermKey::kRight, kCtrl, 0x3C00, 0x10},
      {"f1", TermKey::kF1, kPlain, 0x6200, 0},
      {"f10", TermKey::kF10, kPlain, 0x6B00, 0},
      {"SHIFT+f10", TermKey::kF10, kShift, 0x8B00, 0x01},
      {"CTRL+f3", TermKey::kF3, kCtrl, 0x9400, 0x10},
      {"NFER", TermKey::kF11, kPlain, 0x5100, 0},
      {"CTRL+NFER", TermKey::kF11, kCtrl, 0xB100, 0x10},
      {"XFER", TermKey::kF12, kPlain, 0x3500, 0},
      {"SHIFT+XFER", TermKey::kF12, kShift, 0xA500, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyEvent e = special_key_event(c.key, c.mods);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.shift, c.shift);
  }
}

// Curses numbers modified function keys in banks of twelve: plain, SHIFT, CTRL, then both.
// KEY_F(24) is (24 - 1) / 12 = 1, the SHIFT bank, and 23 % 12 = 11, the twelfth key, hence
// SHIFT+XFER. KEY_F(37) is f1 with both, where the code is the one for CTRL, 0x9200, and only the
// shift state, 0x11, shows SHIFT too.
TEST(KeyDecoderTest, CursesCodes) {
  struct Case {
    const char* name;
    int code;
    uint16_t key;
    uint8_t shift;
  };
  const Case cases[] = {
      {"KEY_ENTER", KEY_ENTER, 0x1C0D, 0},
      {"KEY_BACKSPACE", KEY_BACKSPACE, 0x0E08, 0},
      {"KEY_HOME", KEY_HOME, 0x3E00, 0},
      {"KEY_SHOME", KEY_SHOME, 0xAE00, 0x01},
      {"KEY_END", KEY_END, 0x3F00, 0},
      {"KEY_NPAGE", KEY_NPAGE, 0x3600, 0},
      {"KEY_PPAGE", KEY_PPAGE, 0x3700, 0},
      {"KEY_IC", KEY_IC, 0x3800, 0},
      {"KEY_DC", KEY_DC, 0x3900, 0},
      {"KEY_SLEFT", KEY_SLEFT, 0x3B00, 0x01},
      {"KEY_SRIGHT", KEY_SRIGHT, 0x3C00, 0x01},
      {"KEY_SR", KEY_SR, 0x3A00, 0x01},
      {"KEY_SF", KEY_SF, 0x3D00, 0x01},
      {"KEY_F(1)", KEY_F(1), 0x6200, 0},
      {"KEY_F(11)", KEY_F(11), 0x5100, 0},
      {"KEY_F(12)", KEY_F(12), 0x3500, 0},
      {"KEY_F(13)", KEY_F(13), 0x8200, 0x01},
      {"KEY_F(24)", KEY_F(24), 0xA500, 0x01},
      {"KEY_F(25)", KEY_F(25), 0x9200, 0x10},
      {"KEY_F(36)", KEY_F(36), 0xB500, 0x10},
      {"KEY_F(37)", KEY_F(37), 0x9200, 0x11},
  };
  KeyDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<KeyEvent> e = decoder.decode_code(c.code);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, c.key);
    EXPECT_EQ(e->shift, c.shift);
  }
  // Codes that curses can report but that stand for no key here.
  EXPECT_FALSE(decoder.decode_code(KEY_MOUSE).has_value());
  EXPECT_FALSE(decoder.decode_code(KEY_B2).has_value());
}

// The digit at the end is one more than a sum of 1 for SHIFT, 2 for ALT and 4 for CTRL; no digit
// means SHIFT alone. So 6 is 1 + 4 + 1, both modifiers. ALT is dropped: 3 leaves a plain key and 7
// leaves CTRL.
TEST(KeyDecoderTest, ExtendedKeyNames) {
  struct Case {
    const char* name;
    TermKey key;
    bool shift, ctrl;
  };
  const Case cases[] = {
      {"kUP", TermKey::kUp, true, false},      {"kDN5", TermKey::kDown, false, true},
      {"kLFT5", TermKey::kLeft, false, true},  {"kRIT6", TermKey::kRight, true, true},
      {"kHOM5", TermKey::kHome, false, true},  {"kEND2", TermKey::kEnd, true, false},
      {"kLFT3", TermKey::kLeft, false, false}, {"kNXT7", TermKey::kPageDown, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ModifiedKey> k = extended_key_name(c.name);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->key, c.key);
    EXPECT_EQ(k->mods.shift, c.shift);
    EXPECT_EQ(k->mods.ctrl, c.ctrl);
  }
  // Refused in turn: a digit too high, a letter in its place, a name of another form, two digits,
  // and a capability that is no key.
  for (const char* name : {"kLFT9", "kLFTX", "kf13", "kUP55", "smcup"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(extended_key_name(name).has_value());
  }
}

// Control characters with a key of their own must be picked out before the CTRL reading: 0x08 is
// BS, not CTRL+H, and both line ends are RETURN. The others go on as CTRL with a letter, as 0x03
// does with C.
TEST(KeyDecoderTest, Characters) {
  struct Case {
    uint32_t ch;
    uint16_t code;
    uint8_t shift;
  };
  const Case cases[] = {
      {'\r', 0x1C0D, 0}, {'\n', 0x1C0D, 0}, {0x1B, 0x001B, 0},
      {0x7F, 0x0E08, 0}, {0x08, 0x0E08, 0}, {'\t', 0x0F09, 0},
      {' ', 0x3420, 0},  {'k', 0x246B, 0},  {0x03, 0x2B03, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    std::optional<KeyEvent> e = decode_character(c.ch);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->shift, c.shift);
  }
  EXPECT_FALSE(decode_character(0x3042).has_value());
}

}  // namespace
}  // namespace rozu::host
