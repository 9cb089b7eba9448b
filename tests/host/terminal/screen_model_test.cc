/*
 * Renders rows of character and attribute words into screen cells and checks the result, first one
 * row at a time through render_row, then over whole screens through a ScreenModel. The row tests
 * overwrite a few words in a Row of shown spaces; with fake_decode their outcome depends on how
 * halves are paired and attributes read, not on the machine's character tables. The last test runs
 * the same path with decode_cell. The ScreenModel test is one sequence: what an update reports
 * depends on the update before it, so its steps cannot be reordered.
 */
#include "host/terminal/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/machine/text_cells.h"

namespace rozu::host {
namespace {

// A stand-in decoder: ASCII as itself, 0x1001 the left half of 漢, 0x1002 and 0x1003 the left
// halves of full-width characters shown in one column (ｶ, and the horizontal bar ―), 0x1100 a
// right half.
CellGlyph fake_decode(uint16_t word) {
  CellGlyph g;
  if (word == 0x1001 || word == 0x1002 || word == 0x1003) {
    g.kind = CellGlyph::Kind::kWideLeft;
    g.text = word == 0x1001 ? "漢" : word == 0x1002 ? "ｶ" : "―";
    // Only 漢 fills both columns; the other two occupy a full-width pair of words but show a
    // one-column character.
    g.narrow = word != 0x1001;
  } else if (word == 0x1100) {
    g.kind = CellGlyph::Kind::kWideRight;
  } else {
    // Words outside printable ASCII decode to a space, so a test sees a blank instead of a control
    // character.
    g.text = std::string(1, word >= 0x20 && word < 0x7F ? static_cast<char>(word) : ' ');
  }
  return g;
}

// render_row gets bare pointers without a length, so both vectors must span a full row. The
// default attribute 0x00E1 has the shown bit (bit 0) set and colour 7.
struct Row {
  std::vector<uint16_t> chars = std::vector<uint16_t>(layout::kTextColumns, 0x0020);
  std::vector<uint16_t> attrs = std::vector<uint16_t>(layout::kTextColumns, 0x00E1);
};

std::vector<ScreenCell> render(const Row& row, CellDecoder decode = fake_decode) {
  return render_row(row.chars.data(), row.attrs.data(), decode);
}

TEST(ScreenModelTest, Attributes) {
  struct Case {
    const char* name;
    uint16_t attr;
    uint8_t colour;
    bool reverse, underline, blink;
  };
  // The low byte carries what is checked: bits 5 to 7 are the colour, bit 3 underline, bit 2
  // reverse, bit 1 blink, bit 0 shown. For example 0xA5 is 1010 0101: colour 101 = 5, reverse and
  // shown.
  const Case cases[] = {
      {"white", 0x04E1, 7, false, false, false},
      {"reverse cyan", 0x04A5, 5, true, false, false},
      {"underlined white", 0x04E9, 7, false, true, false},
      {"blinking red", 0x0443, 2, false, false, true},
      {"blue", 0x0421, 1, false, false, false},
      {"green", 0x0481, 4, false, false, false},
      {"yellow", 0x04C1, 6, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row row;
    row.chars[3] = 'A';
    row.attrs[3] = c.attr;
    ScreenCell cell = render(row)[3];
    EXPECT_EQ(cell.text, "A");
    EXPECT_EQ(cell.colour, c.colour);
    EXPECT_EQ(cell.reverse, c.reverse);
    EXPECT_EQ(cell.underline, c.underline);
    EXPECT_EQ(cell.blink, c.blink);
  }
}

TEST(ScreenModelTest, CellWithoutShownBitIsPlainBlank) {
  Row row;
  row.chars[0] = 'X';
  row.attrs[0] = 0x00E4;  // reverse white, not shown
  row.chars[1] = 0x1001;
  row.chars[2] = 0x1100;
  // Both halves of a pair are hidden here, so neither the text nor the wide flag of 漢 may survive.
  row.attrs[1] = row.attrs[2] = 0x00E0;
  std::vector<ScreenCell> cells = render(row);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    // Comparing with a default ScreenCell covers the look as well as the text: the reverse bit of
    // 0x00E4 must not show through.
    EXPECT_EQ(cells[static_cast<size_t>(c)], ScreenCell{});
  }
}

TEST(ScreenModelTest, FullWidthHalves) {
  struct Case {
    const char* name;
    std::vector<uint16_t> words;  // from column 10
    std::vector<std::string> texts;
    std::vector<bool> wide;
  };
  // An empty text marks a column already covered by the wide character to its left, while " " is a
  // blank cell of its own. A narrow pair therefore ends in " ", the bar is repeated to stay
  // unbroken over both columns, and a half without its partner becomes a blank.
  const Case cases[] = {
      {"pair", {0x1001, 0x1100, 'a'}, {"漢", "", "a"}, {true, false, false}},
      {"narrow pair", {0x1002, 0x1100, 'a'}, {"ｶ", " ", "a"}, {false, false, false}},
      {"horizontal bar",
       {0x1003, 0x1100, ' ', 'a'},
       {"―", "―", " ", "a"},
       {false, false, false, false}},
      {"left without right", {0x1001, 'b'}, {" ", "b"}, {false, false}},
      {"right without left", {'c', 0x1100}, {"c", " "}, {false, false}},
      {"two pairs",
       {0x1001, 0x1100, 0x1001, 0x1100},
       {"漢", "", "漢", ""},
       {true, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row row;
    for (size_t i = 0; i < c.words.size(); ++i) row.chars[10 + i] = c.words[i];
    std::vector<ScreenCell> cells = render(row);
    // The flags are indexed by the length of texts, so a case must list as many of them as texts.
    for (size_t i = 0; i < c.texts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(cells[10 + i].text, c.texts[i]);
      EXPECT_EQ(cells[10 + i].wide, c.wide[i]);
    }
  }
}

// The halves carry different attributes, reverse colour 5 and plain colour 7; the right cell must
// follow the left one.
TEST(ScreenModelTest, PairTakesTheLeftHalfsLook) {
  Row row;
  row.chars[0] = 0x1001;
  row.chars[1] = 0x1100;
  row.attrs[0] = 0x04A5;
  row.attrs[1] = 0x04E1;
  std::vector<ScreenCell> cells = render(row);
  EXPECT_TRUE(cells[1].reverse);
  EXPECT_EQ(cells[1].colour, 5);
}

TEST(ScreenModelTest, LeftHalfInLastColumnIsBlank) {
  Row row;
  // Column 79 is the last of the row, so no right half can follow.
  row.chars[79] = 0x1001;
  EXPECT_EQ(render(row)[79].text, " ");
}

TEST(ScreenModelTest, ReportsOnlyChangedCells) {
  constexpr int kRows = 25;
  std::vector<uint16_t> chars(kRows * layout::kTextColumns, 0x0020);
  std::vector<uint16_t> attrs(kRows * layout::kTextColumns, 0x00E1);
  ScreenModel model(fake_decode);

  model.update(chars.data(), attrs.data(), kRows);
  EXPECT_EQ(model.changed().size(), chars.size()) << "the first look reports everything";

  model.update(chars.data(), attrs.data(), kRows);
  EXPECT_TRUE(model.changed().empty());

  // Cells are numbered row * 80 + column, here 165 and 561, and are reported in ascending order.
  // The second is still a space: a changed attribute alone counts as a change.
  chars[2 * 80 + 5] = 'Q';
  attrs[7 * 80 + 1] = 0x04A5;
  model.update(chars.data(), attrs.data(), kRows);
  EXPECT_EQ(model.changed(), (std::vector<int>{2 * 80 + 5, 7 * 80 + 1}));
  EXPECT_EQ(model.cell(2, 5).text, "Q");

  chars[24 * 80 + 10] = 0x1001;
  chars[24 * 80 + 11] = 0x1100;
  model.update(chars.data(), attrs.data(), kRows);
  EXPECT_EQ(model.changed(), (std::vector<int>{24 * 80 + 10, 24 * 80 + 11}));

  model.update(chars.data(), attrs.data(), 20);
  EXPECT_EQ(model.changed().size(), static_cast<size_t>(20 * 80)) << "a new row count redraws";

  // The contents and the row count stay the same here, so only invalidate can cause the full
  // report of 1600 cells.
  model.invalidate();
  model.update(chars.data(), attrs.data(), 20);
  EXPECT_EQ(model.changed().size(), static_cast<size_t>(20 * 80));
}

// With the machine's cell decoder: line drawing, kana and kanji in both right-half forms.
TEST(ScreenModelWithCellDecoderTest, CharactersOfTheMachine) {
  struct Case {
    const char* name;
    std::vector<uint16_t> words;
    std::vector<std::string> texts;
  };
  // The right half of a kanji or kana comes either as the left word plus 0x80 (0x2110, 0x2190) or
  // with bit 15 set (0x2110, 0xA110). Both forms must leave the right cell empty.
  const Case cases[] = {
      {"ascii", {'A', 'z'}, {"A", "z"}},
      {"box drawing", {0x0098, 0x0095, 0x0099, 0x0096, 0x008F}, {"┌", "─", "┐", "│", "┼"}},
      {"half-width kana", {0x00B1, 0x00DF}, {"ｱ", "ﾟ"}},
      {"kanji, screen writer", {0x2110, 0x2190}, {"亜", ""}},
      {"kanji, window writer", {0x2110, 0xA110}, {"亜", ""}},
      {"hiragana, screen writer", {0x2204, 0x2284}, {"あ", ""}},
      {"hiragana, window writer", {0x2204, 0xA204}, {"あ", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row row;
    for (size_t i = 0; i < c.words.size(); ++i) row.chars[i] = c.words[i];
    std::vector<ScreenCell> cells = render(row, decode_cell);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(cells[i].text, c.texts[i]);
    }
  }
}

}  // namespace
}  // namespace rozu::host
