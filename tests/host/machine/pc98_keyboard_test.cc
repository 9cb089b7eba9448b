/*
 * Checks how characters, code points, control bytes and special keys become PC-98 key events. An
 * event pairs a 16-bit code with the shift state; for characters the high byte of the code
 * identifies the key and the low byte is the character itself. The byte table is the base: the
 * code point test compares against its results, while control bytes and special keys have expected
 * codes of their own. Input without a key must give an empty optional.
 */
#include "host/machine/pc98_keyboard.h"

#include <gtest/gtest.h>

namespace rozu::host {
namespace {

// Characters on the same key share the high byte: 'a' is 0x1D61 without SHIFT and 'A' is 0x1D41
// with it. Half-width kana use the same keys, so 0xB1 and '#' both have 0x03 there.
TEST(Pc98Keyboard, CharactersTypeTheirKeyWithShiftWhereTheKeyboardNeedsIt) {
  struct Case {
    uint8_t byte;
    uint16_t code;
    uint8_t shift;
  };
  const Case cases[] = {
      {'a', 0x1D61, 0},  {'A', 0x1D41, 1}, {'z', 0x297A, 0}, {'1', 0x0131, 0},  {'!', 0x0121, 1},
      {'"', 0x0222, 1},  {'#', 0x0323, 1}, {'$', 0x0424, 1}, {'%', 0x0525, 1},  {'&', 0x0626, 1},
      {'\'', 0x0727, 1}, {'(', 0x0828, 1}, {')', 0x0929, 1}, {'0', 0x0A30, 0},  {'-', 0x0B2D, 0},
      {'=', 0x0B3D, 1},  {'^', 0x0C5E, 0}, {'`', 0x0C60, 1}, {'\\', 0x0D5C, 0}, {'|', 0x0D7C, 1},
      {'@', 0x1A40, 0},  {'~', 0x1A7E, 1}, {'[', 0x1B5B, 0}, {'{', 0x1B7B, 1},  {';', 0x263B, 0},
      {'+', 0x262B, 1},  {':', 0x273A, 0}, {'*', 0x272A, 1}, {']', 0x285D, 0},  {'}', 0x287D, 1},
      {',', 0x302C, 0},  {'<', 0x303C, 1}, {'.', 0x312E, 0}, {'>', 0x313E, 1},  {'/', 0x322F, 0},
      {'?', 0x323F, 1},  {'_', 0x335F, 1}, {' ', 0x3420, 0}, {0xB1, 0x03B1, 0},  // ｱ
      {0xA7, 0x03A7, 1},  // ｧ, the shifted place of the ｱ key
      {0xC7, 0x01C7, 0},  // ﾇ
      {0xB6, 0x14B6, 0},  // ｶ
      {0xB0, 0x0DB0, 0},  // ｰ
      {0xDE, 0x1ADE, 0},  // ﾞ
      {0xDF, 0x1BDF, 0},  // ﾟ
      {0xA2, 0x1BA2, 1},  // ｢
      {0xA3, 0x28A3, 1},  // ｣
      {0xA1, 0x31A1, 1},  // ｡
      {0xA4, 0x30A4, 1},  // ､
      {0xA5, 0x32A5, 1},  // ･
      {0xAF, 0x29AF, 1},  // ｯ
      {0xA6, 0x0AA6, 1},  // ｦ
      {0xDC, 0x0ADC, 0},  // ﾜ
      {0xDB, 0x33DB, 0},  // ﾛ
  };
  for (const Case& c : cases) {
    // The conversion to int makes the message show a number; a uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int{c.byte});
    std::optional<KeyEvent> e = byte_key_event(c.byte);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->shift, c.shift);
  }
}

TEST(Pc98Keyboard, EveryPrintableByteAndNothingElseHasAKey) {
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not end.
  for (int b = 0; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    // The two ranges are printable ASCII and the half-width katakana block. 0x7F, 0x80 and 0xA0
    // lie just outside them.
    bool printable = (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
    std::optional<KeyEvent> e = byte_key_event(static_cast<uint8_t>(b));
    ASSERT_EQ(e.has_value(), printable);
    if (!e) continue;
    EXPECT_EQ(e->code & 0xFF, b);
    // No bit other than SHIFT may be set: typing a plain character does not involve CTRL.
    EXPECT_EQ(e->shift & ~kShiftBit, 0);
  }
  for (int b = 'a'; b <= 'z'; ++b) {
    SCOPED_TRACE(b);
    KeyEvent small = *byte_key_event(static_cast<uint8_t>(b));
    // ASCII capitals lie 32 below the small letters, so 'a' (0x61) is paired with 'A' (0x41).
    KeyEvent capital = *byte_key_event(static_cast<uint8_t>(b - 32));
    EXPECT_EQ(small.code >> 8, capital.code >> 8);
    EXPECT_EQ(small.shift, 0);
    EXPECT_EQ(capital.shift, kShiftBit);
  }
}

// Half-width forms map to bytes at a fixed distance of 0xFEC0: U+FF61 gives 0xA1 and U+FF9F gives
// 0xDF. The rejected values include the neighbours of that range, and U+00A5, which must not be
// taken for the byte 0xA5 although that byte has a key.
TEST(Pc98Keyboard, CodePoints) {
  EXPECT_EQ(code_point_key_event(U'k'), byte_key_event('k'));
  EXPECT_EQ(code_point_key_event(U'\uFF61'), byte_key_event(0xA1));  // ｡
  EXPECT_EQ(code_point_key_event(U'\uFF9F'), byte_key_event(0xDF));  // ﾟ
  for (char32_t ch : {U'\0', U'\x1F', U'\x7F', U'\x80', U'\xA5', U'\u3042', U'\uFF60', U'\uFFA0'}) {
    SCOPED_TRACE(static_cast<uint32_t>(ch));
    EXPECT_FALSE(code_point_key_event(ch).has_value());
  }
}

// The code joins the letter's key with the control byte: 0x01 is CTRL+A, so the key 0x1D of 'A'
// gives 0x1D01.
TEST(Pc98Keyboard, CtrlWithALetter) {
  struct Case {
    uint8_t control;
    uint16_t code;
  };
  const Case cases[] = {{0x01, 0x1D01}, {0x03, 0x2B03}, {0x19, 0x1519}, {0x1A, 0x291A}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.control});
    EXPECT_EQ(control_key_event(c.control), (KeyEvent{c.code, kCtrlBit}));
  }
  // 0x00 and 0x1B lie on either side of the range for A to Z; 0x41 shows that the letter itself is
  // not accepted in place of its control byte.
  for (int control : {0x00, 0x1B, 0x20, 0x41}) {
    SCOPED_TRACE(control);
    EXPECT_FALSE(control_key_event(static_cast<uint8_t>(control)).has_value());
  }
}

TEST(Pc98Keyboard, SpecialKeys) {
  using K = SpecialKey;
  struct Case {
    const char* name;
    K key;
    uint16_t plain, with_shift, with_ctrl;
  };
  // Keys without codes of their own keep the plain code under SHIFT and CTRL.
  const Case cases[] = {
      {"RETURN", K::kReturn, 0x1C0D, 0x1C0D, 0x1C0D},
      {"ESC", K::kEsc, 0x001B, 0x001B, 0x001B},
      {"BS", K::kBackspace, 0x0E08, 0x0E08, 0x0E08},
      {"TAB", K::kTab, 0x0F09, 0x0F09, 0x0F09},
      {"SPACE", K::kSpace, 0x3420, 0x3420, 0x3420},
      {"XFER", K::kXfer, 0x3500, 0xA500, 0xB500},
      {"NFER", K::kNfer, 0x5100, 0xA100, 0xB100},
      {"ROLL UP", K::kRollUp, 0x3600, 0x3600, 0x3600},
      {"ROLL DOWN", K::kRollDown, 0x3700, 0x3700, 0x3700},
      {"INS", K::kInsert, 0x3800, 0x3800, 0x3800},
      {"DEL", K::kDelete, 0x3900, 0x3900, 0x3900},
      {"up", K::kUp, 0x3A00, 0x3A00, 0x3A00},
      {"left", K::kLeft, 0x3B00, 0x3B00, 0x3B00},
      {"right", K::kRight, 0x3C00, 0x3C00, 0x3C00},
      {"down", K::kDown, 0x3D00, 0x3D00, 0x3D00},
      {"HOME/CLR", K::kHomeClr, 0x3E00, 0xAE00, 0x3E00},
      {"HELP", K::kHelp, 0x3F00, 0x3F00, 0x3F00},
      {"f1", K::kF1, 0x6200, 0x8200, 0x9200},
      {"f5", K::kF5, 0x6600, 0x8600, 0x9600},
      {"f10", K::kF10, 0x6B00, 0x8B00, 0x9B00},
      {"vf1", K::kVf1, 0x5200, 0xC200, 0xD200},
      {"vf5", K::kVf5, 0x5600, 0xC600, 0xD600},
  };
  // With both modifiers, XFER expects its CTRL code 0xB500, while HOME/CLR, whose CTRL code equals
  // the plain one, falls back to the SHIFT code 0xAE00.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(special_key_event(c.key), (KeyEvent{c.plain, 0}));
    // The modifier is reported even where it leaves the code alone: RETURN with SHIFT is still
    // 0x1C0D, but carries kShiftBit.
    EXPECT_EQ(special_key_event(c.key, {.shift = true}), (KeyEvent{c.with_shift, kShiftBit}));
    EXPECT_EQ(special_key_event(c.key, {.ctrl = true}), (KeyEvent{c.with_ctrl, kCtrlBit}));
    // CTRL's own code wins over SHIFT's.
    EXPECT_EQ(special_key_event(c.key, {true, true}).code,
              c.with_ctrl != c.plain ? c.with_ctrl : c.with_shift);
  }
  // The loop compares only the code when both modifiers are held; this also checks the shift
  // state, where 0x11 is SHIFT (0x01) and CTRL (0x10) together.
  EXPECT_EQ(special_key_event(K::kXfer, {true, true}), (KeyEvent{0xB500, 0x11}));
}

}  // namespace
}  // namespace rozu::host
