/*
 * Checks the layer beneath the writers, which turns colours into attribute words, converts
 * Shift_JIS codes to cell words, and clears, copies, saves and draws in the character and
 * attribute planes. Cells are addressed by column and row from 1, and rectangles include both
 * corners. Line drawing reads the cell it is about to replace, so the order in which frames are
 * drawn decides which joins appear.
 */
#include "src/console/text_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/console/console_fixture.h"

namespace rozu {
namespace {

using TextScreenTest = ConsoleTest;

// The low three bits of the colour move up by five, 0x20 becomes 0x04, 0x40 becomes 0x08, and bit
// 0 is set. Colour 0x25 gives 0xA0 + 0x04 + 0x01 + 0x0400 = 0x04A5. Bit 0x0400 is set for colour 7
// but not for 0x0F, and for 8 but not for 0, so bit 8 of the colour reverses it.
TEST_F(TextScreenTest, SetColourBuildsTheAttribute) {
  struct Case {
    int colour;
    uint16_t attribute;
  } cases[] = {{7, 0x04E1},    {0x25, 0x04A5}, {0x47, 0x04E9}, {0, 0x0001},     {8, 0x0401},
               {0x0F, 0x00E1}, {0x10, 0x0003}, {0x80, 0x0011}, {0xF805, 0xFCA1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour 0x" << std::hex << c.colour);
    set_colour(c.colour);
    EXPECT_EQ(current_attribute(), c.attribute);
  }
}

// The way back loses information: 9 and 1 differ only in bit 0x0400 of the attribute and both read
// as 1, while 8 stays 8 because its low three bits are zero.
TEST_F(TextScreenTest, CurrentColourReadsTheAttributeBack) {
  struct Case {
    int colour;
    int read_back;
  } cases[] = {{0, 0},       {1, 1},       {7, 7},       {8, 8},          {9, 1},
               {0x0F, 7},    {0x25, 0x25}, {0x47, 0x47}, {0x62, 0x62},    {0x24, 0x24},
               {0x1F, 0x17}, {0x705, 5},   {0x28, 0x28}, {0xF806, 0xF806}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour 0x" << std::hex << c.colour);
    set_colour(c.colour);
    EXPECT_EQ(current_colour(), c.read_back);
  }
  set_current_attribute(0x00E1);
  EXPECT_EQ(current_colour(), 7);
}

// The cell word swaps the JIS bytes and takes 0x20 from the first: 0x3021 becomes 0x21 and 0x30 -
// 0x20, so 0x2110. Codes 0x9FFC and 0xE040 sit on either side of the gap in lead bytes and give
// neighbouring JIS rows, 0x5E and 0x5F. The pair 0x8110 has no valid second byte, yet is converted
// by the same arithmetic and not rejected.
TEST_F(TextScreenTest, SjisToJis) {
  struct Case {
    uint16_t sjis;
    uint16_t jis;
    uint16_t left_cell;
  } cases[] = {{0x8140, 0x2121, 0x2101}, {0x889F, 0x3021, 0x2110}, {0x9FFC, 0x5E7E, 0x7E3E},
               {0xE040, 0x5F21, 0x213F}, {0xEAA4, 0x7426, 0x2654}, {0x82A0, 0x2422, 0x2204},
               {0x8110, 0xFFF1, 0xF1DF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sjis 0x" << std::hex << c.sjis);
    EXPECT_EQ(sjis_to_jis(c.sjis), c.jis);
    EXPECT_EQ(jis_left_cell(c.jis), c.left_cell);
  }
}

TEST_F(TextScreenTest, ClearRectWritesBlanksWithTheCurrentAttribute) {
  fill_rows_with_letters();
  set_colour(0x25);
  clear_rect(3, 2, 5, 4);
  for (int y = 1; y <= 5; ++y) {
    for (int x = 1; x <= 7; ++x) {
      SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
      // The loops go past the rectangle on each side, so a clear that is one cell too wide or too
      // high fails here.
      bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
      EXPECT_EQ(ch(x, y), inside ? 0x0020 : 'a' + y - 1);
      EXPECT_EQ(at(x, y), inside ? 0x04A5 : 0x0100 + y);
    }
  }
  clear_line(7);
  EXPECT_EQ(text(7), std::string(80, ' '));
  EXPECT_EQ(at(80, 7), 0x04A5);
  EXPECT_EQ(ch(1, 8), 'h');
}

TEST_F(TextScreenTest, FrameOverTheWholeWidth) {
  set_colour(5);
  ASSERT_EQ(draw_frame(1, 2, 80, 5), 0);
  EXPECT_EQ(ch(1, 2), kCornerTopLeft);
  EXPECT_EQ(ch(80, 2), kCornerTopRight);
  EXPECT_EQ(ch(1, 5), kCornerBottomLeft);
  EXPECT_EQ(ch(80, 5), kCornerBottomRight);
  for (int x = 2; x <= 79; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(ch(x, 2), kLineHorizontal);
    EXPECT_EQ(ch(x, 5), kLineHorizontal);
  }
  for (int y = 3; y <= 4; ++y) {
    EXPECT_EQ(ch(1, y), kLineVertical);
    EXPECT_EQ(ch(80, y), kLineVertical);
    // These cells are blank because the screen was; a frame writes just its edges and leaves what
    // is inside, as the later joins at row 9 show.
    EXPECT_EQ(text(y, 2, 79), std::string(78, ' '));
  }
  EXPECT_EQ(at(1, 2), 0x04A1);
  EXPECT_EQ(at(40, 5), 0x04A1);
  EXPECT_EQ(ch(1, 1), 0x0020);
  EXPECT_EQ(ch(1, 6), 0x0020);
}

TEST_F(TextScreenTest, FrameTooSmallDrawsNothing) {
  struct Case {
    int x1, y1, x2, y2;
    int result;
  } cases[] = {{1, 1, 2, 5, -1}, {1, 1, 5, 2, -1}, {5, 5, 4, 9, -1}, {1, 1, 3, 3, 0}};
  // The 3 by 3 case has to stay last, because the checks after the loop read the box it leaves. A
  // side needs at least one cell between its corners, so a width or height of 2 is refused with
  // -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    clear_rect(1, 1, 80, 25);
    EXPECT_EQ(draw_frame(c.x1, c.y1, c.x2, c.y2), c.result);
    if (c.result == -1) {
      for (int y = 1; y <= 10; ++y) EXPECT_EQ(text(y, 1, 10), std::string(10, ' '));
    }
  }
  // The smallest box: one cell of each edge.
  EXPECT_EQ(text(1, 1, 4), "\x98\x95\x99 ");
  EXPECT_EQ(text(2, 1, 4), "\x96 \x96 ");
  EXPECT_EQ(text(3, 1, 4), "\x9A\x95\x9B ");
}

TEST_F(TextScreenTest, FramesJoinTheLinesTheyMeet) {
  ASSERT_EQ(draw_frame(10, 5, 30, 15), 0);
  // Its top edge's first cell lies on the right edge, its left edge's first cell on the bottom.
  ASSERT_EQ(draw_frame(29, 14, 50, 20), 0);
  // Its right edge ends on the top edge, its bottom edge ends on the left edge.
  ASSERT_EQ(draw_frame(2, 3, 11, 6), 0);
  // Its top edge passes over both vertical edges.
  ASSERT_EQ(draw_frame(5, 8, 40, 10), 0);
  // Edges run between the corners, so the second frame's top edge starts at column 30, on the
  // first frame's right edge, and becomes a stem to the right. The third frame's right edge ends
  // at row 5 on a top edge and becomes a stem up. A line met in mid-edge gives a crossing. Corners
  // replace what they cover, and existing corners away from the new edges stay.
  struct Case {
    int x, y;
    uint16_t word;
  } cases[] = {
      {30, 14, kLineStemRight}, {29, 15, kLineStemDown}, {29, 14, kCornerTopLeft},
      {11, 5, kLineStemUp},     {10, 6, kLineStemLeft},  {11, 6, kCornerBottomRight},
      {10, 8, kLineCrossing},   {30, 8, kLineCrossing},  {10, 10, kLineCrossing},
      {30, 10, kLineCrossing},  {31, 15, 0x0020},        {30, 15, kCornerBottomRight},
      {10, 9, kLineVertical},   {5, 9, kLineVertical},   {20, 8, kLineHorizontal},
      {40, 8, kCornerTopRight}, {10, 5, kCornerTopLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
    EXPECT_EQ(ch(c.x, c.y), c.word);
  }
}

// An old crossing or stem is overwritten by the plain line; the vertical line in column 7 turns
// into a crossing. The word 0x0196 shares its low byte with the vertical line but makes no join,
// so the whole word has to match.
TEST_F(TextScreenTest, OnlyPlainLinesMakeJoins) {
  put_cell(5, 3, kLineCrossing);
  put_cell(6, 3, kLineStemUp);
  put_cell(7, 3, kLineVertical);
  put_cell(8, 3, 0x0196);
  draw_hline(3, 4, 9);
  EXPECT_EQ(text(3, 4, 9), "\x95\x95\x95\x8F\x95\x95");
  put_cell(2, 10, kLineHorizontal);
  draw_vline(2, 10, 10);  // a one-cell line takes the first-cell rule
  EXPECT_EQ(ch(2, 10), kLineStemDown);
  put_cell(3, 12, kLineHorizontal);
  // Here the line runs down onto the horizontal one, so its last cell becomes a stem up.
  draw_vline(3, 10, 12);
  EXPECT_EQ(ch(3, 12), kLineStemUp);
}

// Source and target overlap, so the copy must not read rows it has already overwritten. Moving
// rows 1 to 4 down by one gives "aabcdf"; a plain top-down copy would spread the 'a' over rows 2
// to 5.
TEST_F(TextScreenTest, CopyRectInBothDirections) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2, dx, dy;
    // Expected letter of each of rows 1 to 6 in the copied columns.
    const char* rows;
  } cases[] = {
      {"one row up", 1, 2, 80, 5, 1, 1, "bcdeef"},
      {"one row down", 1, 1, 80, 4, 1, 2, "aabcdf"},
      {"two rows down", 1, 1, 80, 3, 1, 3, "ababcf"},
      {"onto itself", 1, 2, 80, 5, 1, 2, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_rows_with_letters();
    EXPECT_EQ(copy_rect(c.x1, c.y1, c.x2, c.y2, c.dx, c.dy), 1);
    for (int y = 1; y <= 6; ++y) {
      SCOPED_TRACE(y);
      char letter = c.rows[y - 1];
      EXPECT_EQ(text(y), std::string(80, letter));
      // The attribute travels with the letter: a row that now shows 'b' has 0x0102.
      EXPECT_EQ(at(40, y), 0x0100 + letter - 'a' + 1);
    }
  }
}

TEST_F(TextScreenTest, CopyRectSidewaysOnOneRow) {
  for (int x = 1; x <= 10; ++x) put_cell(x, 3, static_cast<uint16_t>('0' + x - 1));
  // The same overlap within one row: ten digits shifted right by two keep their order, and so do
  // they when shifted back.
  copy_rect(1, 3, 10, 3, 3, 3);
  EXPECT_EQ(text(3, 1, 13), "010123456789 ");
  copy_rect(3, 3, 12, 3, 1, 3);
  EXPECT_EQ(text(3, 1, 13), "012345678989 ");
}

TEST_F(TextScreenTest, SaveAndRestoreRect) {
  fill_rows_with_letters();
  std::vector<uint16_t> buffer(2 * 3 * 2);
  save_rect(4, 2, 6, 3, buffer.data());
  // The buffer holds, row by row, the characters and then the attributes: 3 columns * 2 rows * 2
  // words = 12. The restore must use a rectangle of the same size but may be elsewhere.
  EXPECT_EQ(buffer, (std::vector<uint16_t>{'b', 'b', 'b', 0x102, 0x102, 0x102,  //
                                           'c', 'c', 'c', 0x103, 0x103, 0x103}));
  clear_rect(1, 1, 80, 25);
  restore_rect(10, 20, 12, 21, buffer.data());
  EXPECT_EQ(text(20, 9, 13), " bbb ");
  EXPECT_EQ(text(21, 9, 13), " ccc ");
  EXPECT_EQ(at(12, 21), 0x103);
  EXPECT_EQ(text(2, 4, 6), "   ");
}

TEST_F(TextScreenTest, CellsFollowThePlaneSegments) {
  set_plane_segments(0xE000, 0xE200);
  put_cell(1, 1, 'Q');
  EXPECT_EQ(m().peek_word(0xE000, 0), 'Q');
  EXPECT_EQ(m().peek_word(0xE200, 0), 0x00E1);
  // Once the segments are set, the cell at the former character segment is no longer written.
  EXPECT_EQ(m().peek_word(0xA000, 0), 0x0020);
  fill_cells(Plane::kChars, cell_index(3, 2), 2, 0x1234);
  // Row 2 begins at byte 160 and column 3 lies 4 bytes further; two cells end before offset 160 +
  // 8.
  EXPECT_EQ(m().peek_word(0xE000, 160 + 4), 0x1234);
  EXPECT_EQ(m().peek_word(0xE000, 160 + 6), 0x1234);
  EXPECT_EQ(m().peek_word(0xE000, 160 + 8), 0x0020);
}

}  // namespace
}  // namespace rozu
