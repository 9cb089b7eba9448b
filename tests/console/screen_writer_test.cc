/*
 * Writes strings and single bytes through the screen writer, then reads back cells, attributes,
 * the cursor and the recorded BIOS and DOS calls. Positions given to locate, ch, at and text count
 * from 1, while cursor_column and cursor_row count from 0. After fill_rows_with_letters, row y
 * holds the letter 'a' + y - 1 with attribute 0x0100 + y, so a scroll or a stray write shows as a
 * changed letter.
 */
#include "src/console/screen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "src/console/bios.h"
#include "tests/console/console_fixture.h"

namespace rozu {
namespace {

using ScreenWriterTest = ConsoleTest;

struct Move {
  const char* name;
  int x, y;           // where the cursor starts
  std::string bytes;  // what is written
  int end_x, end_y;   // where it ends
  bool scrolled;
};

// A byte that fills column 80 of the last row leaves the cursor there with a wrap pending. From
// column 79, "AB" ends at 80 without a scroll; the C of "ABC" scrolls first, lands in column 1 and
// leaves the cursor at 2.
TEST_F(ScreenWriterTest, CursorMoves) {
  const Move moves[] = {
      {"letter", 1, 1, "A", 2, 1, false},
      {"three letters at 79 of the last row", 79, 25, "ABC", 2, 25, true},
      {"two letters at 79 of the last row", 79, 25, "AB", 80, 25, false},
      {"80 letters on the last row", 1, 25, std::string(80, 'x'), 80, 25, false},
      {"80 letters on row 10", 1, 10, std::string(80, 'x'), 1, 11, false},
      {"line feed on the last row", 5, 25, "\n", 1, 25, true},
      {"line feed", 5, 3, "\n", 1, 4, false},
      {"return on the last row", 5, 25, "\r", 1, 25, false},
      {"return with the wrap pending", 79, 25, "AB\r", 1, 25, true},
      {"back space in column 1", 1, 5, "\b", 1, 5, false},
      {"back space", 5, 5, "\b", 4, 5, false},
      {"0x0B and 0x0C", 5, 5, "\x0B\x0C", 5, 5, false},
      {"0x0B and 0x0C with the wrap pending", 79, 25, "AB\x0B\x0C", 80, 25, false},
      {"tab from column 1", 1, 3, "\t", 9, 3, false},
      {"tab from column 5", 5, 3, "\t", 9, 3, false},
      {"tab from column 9", 9, 3, "\t", 17, 3, false},
      {"tab from column 73", 73, 3, "\t", 1, 4, false},
      {"tab from column 79 of the last row", 79, 25, "\t", 80, 25, false},
      {"full width in column 80", 80, 10, "\x82\xA0", 3, 11, false},
      {"full width in column 80 of the last row", 80, 25, "\x82\xA0", 3, 25, true},
      {"full width in column 79 of the last row", 79, 25, "\x82\xA0", 80, 25, false},
      {"full width with the wrap pending", 79, 25, "AB\x82\xA0", 3, 25, true},
      {"bell", 5, 5, "\x07", 5, 5, false},
      {"lead byte alone", 5, 5, "\x82", 5, 5, false},
      {"bytes that take one cell", 5, 5, "\x80\xA0\xFD\xFF\x1B", 10, 5, false},
  };
  for (const Move& c : moves) {
    SCOPED_TRACE(c.name);
    // A waiting lead byte outlives a locate, so without this reset the lone \x82 of one case would
    // swallow the first byte of the next.
    reset_console();
    fill_rows_with_letters();
    locate(c.x, c.y);
    put_string(c.bytes.c_str());
    EXPECT_EQ(cursor_column(), c.end_x - 1);
    EXPECT_EQ(cursor_row(), c.end_y - 1);
    EXPECT_EQ(ch(40, 1), c.scrolled ? 'b' : 'a');
    EXPECT_EQ(m().peek(kDosWorkSegment, kDosCursorColumnByte), c.end_x - 1);
    EXPECT_EQ(m().peek(kDosWorkSegment, kDosCursorRowByte), c.end_y - 1);
    // DX is the cursor's byte offset in the text plane, two bytes a cell: column 2 of row 25 gives
    // (24 * 80 + 1) * 2 = 3842.
    EXPECT_EQ(bios_calls(0x13).back().dx, ((c.end_y - 1) * 80 + c.end_x - 1) * 2);
  }
}

TEST_F(ScreenWriterTest, WrapOnTheLastRowScrollsAtTheNextByte) {
  fill_rows_with_letters();
  locate(79, 25);
  put_string("AB");
  EXPECT_EQ(text(25, 78, 80), "yAB");
  EXPECT_EQ(ch(40, 1), 'a');
  put_string("C");
  EXPECT_EQ(text(24, 78, 80), "yAB");
  EXPECT_EQ(text(25), "C" + std::string(79, ' '));
  // The row scrolled in takes the current attribute, not the 0x0119 that row 25 was filled with.
  EXPECT_EQ(at(2, 25), 0x00E1);
}

TEST_F(ScreenWriterTest, FullWidthCharacterInColumn80) {
  fill_rows_with_letters();
  set_colour(0x25);
  locate(80, 10);
  put_string("\x82\xA0");  // hiragana a
  // A full-width character is not split over two rows: column 80 keeps its letter and both halves
  // go to the next row. The right half is the left word with 0x80 added, 0x2204 and 0x2284.
  EXPECT_EQ(ch(80, 10), 'j');
  EXPECT_EQ(ch(1, 11), 0x2204);
  EXPECT_EQ(ch(2, 11), 0x2284);
  EXPECT_EQ(at(1, 11), 0x04A5);
  EXPECT_EQ(at(2, 11), 0x04A5);

  locate(80, 25);
  put_string("\x88\x9F");
  // The scroll carried the old row 25 up, with its column 80 still unwritten.
  EXPECT_EQ(ch(80, 24), 'y');
  EXPECT_EQ(ch(1, 25), 0x2110);
  EXPECT_EQ(ch(2, 25), 0x2190);
  EXPECT_EQ(ch(3, 25), 0x0020);
}

TEST_F(ScreenWriterTest, LeadByteWaitsForTheNextWrite) {
  put_string("AB\x82");
  locate(10, 10);
  // The literal is split because a hex escape would take the C as another digit.
  put_string(
      "\xA0"
      "C");
  EXPECT_EQ(text(1, 1, 3), "AB ");
  EXPECT_EQ(ch(10, 10), 0x2204);
  EXPECT_EQ(ch(11, 10), 0x2284);
  EXPECT_EQ(ch(12, 10), 'C');
  // Any byte completes a lead byte, a control byte too.
  put_string("\x82\n");
  EXPECT_EQ(ch(13, 10), (jis_left_cell(sjis_to_jis(0x820A))));
  // The 0x0A was used up as the second byte, so the cursor stays on row 10.
  EXPECT_EQ(cursor_row(), 9);
}

TEST_F(ScreenWriterTest, TabWritesBlanksAndBackSpaceErasesNothing) {
  fill_rows_with_letters();
  set_colour(0x25);
  locate(1, 3);
  put_char('\t');
  EXPECT_EQ(text(3, 1, 9), "        c");
  EXPECT_EQ(at(8, 3), 0x04A5);
  // The tab fills columns 1 to 8 and stops on column 9 without touching it.
  EXPECT_EQ(at(9, 3), 0x0103);
  put_char('\b');
  EXPECT_EQ(cursor_column(), 7);
  EXPECT_EQ(text(3, 8, 9), " c");
}

TEST_F(ScreenWriterTest, NulAndBellThroughPutChar) {
  locate(5, 5);
  put_char(0x00);
  // Through put_char a zero byte is written as a cell and moves the cursor on, from column 5 to 6.
  EXPECT_EQ(ch(5, 5), 0x0000);
  put_char(0x07);
  EXPECT_EQ(cursor_column(), 5);
  ASSERT_EQ(int21_.size(), 1u);
  EXPECT_EQ(int21_[0].ah(), 0x06);
  EXPECT_EQ(int21_[0].dl(), 0x07);
}

TEST_F(ScreenWriterTest, OneCursorCallPerString) {
  put_string("ABCDEF");
  EXPECT_EQ(bios_count(0x13), 1);
  put_spaces(3);
  // put_spaces sets the cursor once per blank, so three blanks bring the count from 1 to 4; zero
  // and negative counts do nothing.
  EXPECT_EQ(bios_count(0x13), 4);
  put_spaces(0);
  put_spaces(-2);
  EXPECT_EQ(bios_count(0x13), 4);
  EXPECT_EQ(text(1, 1, 10), "ABCDEF    ");
}

TEST_F(ScreenWriterTest, LocateClamps) {
  struct Case {
    int x, y, column, row;
  } cases[] = {{1, 1, 0, 0}, {0, 0, 0, 0}, {200, 200, 79, 24}, {-5, 10, 0, 9}, {80, 25, 79, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    locate(c.x, c.y);
    EXPECT_EQ(cursor_column(), c.column);
    EXPECT_EQ(cursor_row(), c.row);
  }
  set_line_count(20);
  // The lower limit follows the line count: with 20 lines, row 25 becomes row 20.
  locate(1, 25);
  EXPECT_EQ(cursor_row(), 19);
}

TEST_F(ScreenWriterTest, LocateClearsThePendingWrap) {
  fill_rows_with_letters();
  locate(79, 25);
  put_string("AB");
  // The cursor is already on this cell, but locating it again drops the wrap, so C replaces B
  // instead of scrolling.
  locate(80, 25);
  put_string("C");
  EXPECT_EQ(text(25, 79, 80), "AC");
  EXPECT_EQ(ch(40, 1), 'a');
}

TEST_F(ScreenWriterTest, FormattedWrites) {
  EXPECT_EQ(printf_at(3, 4, "[%s]", "ab"), 4);
  EXPECT_EQ(text(4, 1, 8), "  [ab]  ");
  EXPECT_EQ(printf_at_colour(3, 5, 0x25, "%.6s", "abcdefgh"), 6);
  EXPECT_EQ(text(5, 1, 10), "  abcdef  ");
  EXPECT_EQ(at(3, 5), 0x04A5);
  // The colour given to printf_at_colour stays current after the call.
  EXPECT_EQ(current_colour(), 0x25);
  EXPECT_EQ(cursor_column(), 8);
  std::string long_text(600, 'z');
  // The formatted text is cut at 511 bytes.
  EXPECT_EQ(printf_at(1, 10, "%s", long_text.c_str()), 511);
}

TEST_F(ScreenWriterTest, ClearScreen) {
  fill_rows_with_letters();
  set_colour(2);
  locate(30, 10);
  clear_screen();
  for (int y = 1; y <= 25; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(text(y), std::string(80, ' '));
    EXPECT_EQ(at(80, y), 0x0441);
  }
  EXPECT_EQ(cursor_column(), 0);
  EXPECT_EQ(cursor_row(), 0);
}

TEST_F(ScreenWriterTest, ScrollScreen) {
  fill_rows_with_letters();
  set_colour(4);
  scroll_screen();
  EXPECT_EQ(text(1), std::string(80, 'b'));
  // Attributes move up with their letters; the new bottom row gets the current colour.
  EXPECT_EQ(at(1, 1), 0x0102);
  EXPECT_EQ(text(24), std::string(80, 'y'));
  EXPECT_EQ(text(25), std::string(80, ' '));
  EXPECT_EQ(at(1, 25), 0x0481);
  EXPECT_EQ(cursor_column(), 0);
  EXPECT_EQ(cursor_row(), 24);
}

}  // namespace
}  // namespace rozu
