/*
 * Checks how 16-bit text cells turn into UTF-8 glyphs and how JIS and Shift-JIS codes convert to
 * the same characters. A table feeds each word through decode_cell and compares the kind, text and
 * two width flags. A second test calls the converters directly, including rows, bytes and endings
 * that have no character.
 */
#include "host/machine/text_cells.h"

#include <gtest/gtest.h>

namespace rozu::host {
namespace {

using Kind = CellGlyph::Kind;

// One word and the glyph expected of it. The flags default to false, so only rows with an unusual
// width name them.
struct CellCase {
  const char* name;
  uint16_t word;
  Kind kind;
  const char* text;
  // A left half whose character takes one column although its code fills two cells, as alpha does.
  bool narrow = false;
  // The opposite case: a single cell whose character is two columns wide, such as 円.
  bool wide = false;
};

// A kanji word holds the JIS row less 0x20 in its low byte and the JIS cell in its high byte:
// 0x2110 gives row 0x30, cell 0x21, so JIS 0x3021, 亜. A right half sets bit 7 in one of the two
// bytes, 0x2190 or 0xA110, and carries no text.
TEST(TextCells, DecodesCellWords) {
  const CellCase cases[] = {
      {"ASCII letter", 0x0041, Kind::kSingle, "A"},
      {"cleared cell", 0x0020, Kind::kSingle, " "},
      {"backslash stays ASCII", 0x005C, Kind::kSingle, "\\"},
      {"tilde stays ASCII", 0x007E, Kind::kSingle, "~"},
      {"control byte", 0x0001, Kind::kSingle, " "},
      {"DEL byte", 0x007F, Kind::kSingle, " "},
      {"half-width kana first", 0x00A1, Kind::kSingle, "｡"},
      {"half-width kana a", 0x00B1, Kind::kSingle, "ｱ"},
      {"half-width kana last", 0x00DF, Kind::kSingle, "ﾟ"},
      {"horizontal line", 0x0095, Kind::kSingle, "─"},
      {"vertical line", 0x0096, Kind::kSingle, "│"},
      {"top-left corner", 0x0098, Kind::kSingle, "┌"},
      {"top-right corner", 0x0099, Kind::kSingle, "┐"},
      {"bottom-left corner", 0x009A, Kind::kSingle, "└"},
      {"bottom-right corner", 0x009B, Kind::kSingle, "┘"},
      {"crossing", 0x008F, Kind::kSingle, "┼"},
      {"stem up", 0x0090, Kind::kSingle, "┴"},
      {"stem down", 0x0091, Kind::kSingle, "┬"},
      {"stem left", 0x0092, Kind::kSingle, "┤"},
      {"stem right", 0x0093, Kind::kSingle, "├"},
      {"full block", 0x0087, Kind::kSingle, "█"},
      {"spade", 0x00E8, Kind::kSingle, "♠"},
      {"one-cell yen kanji", 0x00F1, Kind::kSingle, "円", false, true},
      {"kanji, left half", 0x2110, Kind::kWideLeft, "亜"},
      {"kanji, screen writer's right half", 0x2190, Kind::kWideRight, ""},
      {"kanji, window writer's right half", 0xA110, Kind::kWideRight, ""},
      {"hiragana a, left half", 0x2204, Kind::kWideLeft, "あ"},
      {"hiragana a, screen writer's right half", 0x2284, Kind::kWideRight, ""},
      {"hiragana a, window writer's right half", 0xA204, Kind::kWideRight, ""},
      {"Greek alpha takes one column", 0x4106, Kind::kWideLeft, "α", true},
      {"NEC row: circled one", 0x210D, Kind::kWideLeft, "①", true},
      {"NEC row: square miri", 0x400D, Kind::kWideLeft, "㍉"},
      {"left half without a character", 0x7E7F, Kind::kWideLeft, "〓"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    CellGlyph g = decode_cell(c.word);
    EXPECT_EQ(g.kind, c.kind);
    EXPECT_EQ(g.text, c.text);
    EXPECT_EQ(g.narrow, c.narrow);
    EXPECT_EQ(g.wide, c.wide);
  }
}

TEST(TextCells, JisAndShiftJisToUtf8) {
  EXPECT_EQ(jis_to_utf8(0x2422), "あ");
  EXPECT_EQ(jis_to_utf8(0x3021), "亜");
  EXPECT_EQ(jis_to_utf8(0x2D21), "①");
  // 0x20 lies below the first JIS row and cell, 0x21, so the result is empty.
  EXPECT_EQ(jis_to_utf8(0x2020), "");
  EXPECT_EQ(jis_to_utf8(0x2F21), "");  // an empty row
  EXPECT_EQ(sjis_to_utf8("\x82\xA0\x5C\x7E\xB1 \x88\x9F"), "あ\\~ｱ 亜");
  EXPECT_EQ(sjis_to_utf8("\x87\x40"), "①");
  // A lead byte at the end of the string has no trail byte and becomes U+FFFD.
  EXPECT_EQ(sjis_to_utf8("a\x82"), "a\uFFFD");
  // A space cannot be a trail byte: only the lead is replaced, and the space is read again as
  // itself.
  EXPECT_EQ(sjis_to_utf8("\x82\x20z"), "\uFFFD z");
}

}  // namespace
}  // namespace rozu::host
