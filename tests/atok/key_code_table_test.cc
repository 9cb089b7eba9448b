/*
 * Checks a table of 256 key codes, indexed by byte, that holds nothing until it is built. The high
 * byte of a code tells the key and the low byte its character, or zero for a key without one. The
 * fixture resets and rebuilds the table before each of its tests, so they can run in any order.
 * The last test does without the fixture, because it looks at the table after a reset and before a
 * build.
 */
#include "src/atok/key_code_table.h"

#include <gtest/gtest.h>

#include <string>

namespace rozu {
namespace {

class KeyCodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_key_code_table();
    build_key_code_table();
  }
  static uint16_t at(unsigned byte) { return key_code_table()[byte]; }
};

TEST_F(KeyCodeTableTest, EveryPrintableAsciiAndKanaHasItsCharacterInTheLowByte) {
  for (unsigned c = 0x20; c <= 0xDF; ++c) {
    // 0x7F to 0xA0 lie between ASCII and the kana; their slots hold keys without a character or
    // nothing at all.
    if (c > 0x7E && c < 0xA1) continue;
    SCOPED_TRACE("byte " + std::to_string(c));
    EXPECT_EQ(at(c) & 0xFF, c);
    // Without this check a table that merely stored each byte in its own slot would pass.
    EXPECT_NE(at(c) >> 8, 0u);
  }
}

TEST_F(KeyCodeTableTest, SlotsOfKeysWithoutACharacter) {
  struct Case {
    unsigned slot;
    uint16_t code;
  };
  const Case cases[] = {
      {0x00, 0x3500}, {0x01, 0xA500}, {0x02, 0xB500}, {0x03, 0x5100}, {0x04, 0xA100},
      {0x05, 0xB100}, {0x06, 0x3600}, {0x07, 0x3700}, {0x08, 0x3800}, {0x09, 0x3900},
      {0x0A, 0x3A00}, {0x0B, 0x3B00}, {0x0C, 0x3C00}, {0x0D, 0x3D00}, {0x0E, 0x3E00},
      {0x0F, 0xAE00}, {0x10, 0x3F00}, {0x1B, 0x001B}, {0x1C, 0x0E08}, {0x1D, 0x0F09},
      {0x1E, 0x1C0D}, {0x20, 0x3420}, {0x81, 0x5200}, {0x85, 0x5600}, {0x86, 0xC200},
      {0x8A, 0xC600}, {0x8B, 0xD200}, {0x8F, 0xD600}, {0xE0, 0x8200}, {0xE9, 0x8B00},
      {0xF0, 0x9200}, {0xF9, 0x9B00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("slot " + std::to_string(c.slot));
    EXPECT_EQ(at(c.slot), c.code);
  }
  // Inside the ranges the key code grows by 0x100 from slot to slot.
  for (unsigned i = 0; i < 10; ++i) {
    SCOPED_TRACE("function key " + std::to_string(i + 1));
    EXPECT_EQ(at(0xE0 + i), 0x8200 + i * 0x100);
    EXPECT_EQ(at(0xF0 + i), 0x9200 + i * 0x100);
    // The three runs have five slots each and lie end to end, so i = 5 would read the next run:
    // 0x81 + 5 is slot 0x86, which holds 0xC200 and not 0x5700.
    if (i < 5) {
      EXPECT_EQ(at(0x81 + i), 0x5200 + i * 0x100);
      EXPECT_EQ(at(0x86 + i), 0xC200 + i * 0x100);
      EXPECT_EQ(at(0x8B + i), 0xD200 + i * 0x100);
    }
  }
}

TEST_F(KeyCodeTableTest, EmptySlots) {
  for (unsigned b = 0; b < 256; ++b) {
    bool empty = (b >= 0x11 && b <= 0x1A) || b == 0x1F || b == 0x7F || b == 0x80 ||
                 (b >= 0x90 && b <= 0xA0) || (b >= 0xEA && b <= 0xEF) || b >= 0xFA;
    if (!empty) continue;
    SCOPED_TRACE("slot " + std::to_string(b));
    EXPECT_EQ(at(b), 0);
  }
}

TEST_F(KeyCodeTableTest, CharactersByTheirKey) {
  struct Case {
    unsigned byte;
    uint16_t code;
  };
  // Characters on one key share the high byte: '1', '!' and the kana 0xC7 all have 0x01.
  const Case cases[] = {
      {'a', 0x1D61},  {'A', 0x1D41},  {0xB6, 0x14B6}, {' ', 0x3420},  {'1', 0x0131}, {'!', 0x0121},
      {0xC7, 0x01C7}, {'0', 0x0A30},  {0xDC, 0x0ADC}, {'=', 0x0B3D},  {'`', 0x0C60}, {'|', 0x0D7C},
      {0xB0, 0x0DB0}, {'@', 0x1A40},  {'~', 0x1A7E},  {0xDE, 0x1ADE}, {'{', 0x1B7B}, {0xDF, 0x1BDF},
      {'+', 0x262B},  {'*', 0x272A},  {'}', 0x287D},  {0xAF, 0x29AF}, {'<', 0x303C}, {0xA1, 0x31A1},
      {'?', 0x323F},  {0xA5, 0x32A5}, {'_', 0x335F},  {0xDB, 0x33DB}, {'m', 0x2F6D}, {0xD3, 0x2FD3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte));
    EXPECT_EQ(at(c.byte), c.code);
  }
}

// The control keys sit in other slots: BS (0x0E08) in 0x1C, TAB (0x0F09) in 0x1D and RETURN
// (0x1C0D) in 0x1E.
TEST_F(KeyCodeTableTest, ControlBytesNameCursorKeysNotTheirControlKeys) {
  EXPECT_EQ(at(0x08), 0x3800);  // INS, not BS
  EXPECT_EQ(at(0x09), 0x3900);  // DEL, not TAB
  EXPECT_EQ(at(0x0D), 0x3D00);  // cursor down, not RETURN
}

TEST_F(KeyCodeTableTest, UpperAndLowerCaseShareTheKey) {
  for (unsigned c = 'A'; c <= 'Z'; ++c) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c)));
    EXPECT_EQ(at(c) >> 8, at(c + 0x20) >> 8);
    // The codes differ in bit 5 alone: 0x1D41 ^ 0x1D61 is 0x20.
    EXPECT_EQ(at(c) ^ at(c + 0x20), 0x20);
  }
}

TEST(KeyCodeTable, IsEmptyUntilBuilt) {
  reset_key_code_table();
  for (unsigned b = 0; b < 256; ++b) EXPECT_EQ(key_code_table()[b], 0);
}

}  // namespace
}  // namespace rozu
