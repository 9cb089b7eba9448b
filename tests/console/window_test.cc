/*
 * Exercises output confined to a rectangle of the screen. define_window sets the rectangle and
 * homes the window's own position without moving the screen cursor; window_locate and window
 * output then move both. That position and a waiting lead byte are kept apart from the screen
 * writer's, so the two can be used in turn. Window positions count from 1 at the window's top
 * left, whereas checks on cells use screen positions.
 */
#include "src/console/window.h"

#include <gtest/gtest.h>

#include <string>

#include "src/console/screen_writer.h"
#include "tests/console/console_fixture.h"

namespace rozu {
namespace {

using WindowTest = ConsoleTest;

// The screen cell (from 1) the window cursor stands on after window_locate(x, y).
std::pair<int, int> located(int x, int y) {
  // Positions outside the window are clamped to it, so (0, 0) and (200, 200) reveal its corners
  // through the screen cursor.
  window_locate(x, y);
  return {cursor_column() + 1, cursor_row() + 1};
}

TEST_F(WindowTest, DefineWindowClampsAndIgnoresReversedEdges) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    // Screen cells of the window's top-left and bottom-right afterwards.
    int left, top, right, bottom;
  } cases[] = {
      {"inside", 10, 5, 20, 8, 10, 5, 20, 8},
      {"beyond every edge", -5, 0, 100, 40, 1, 1, 80, 25},
      {"one row", 3, 23, 78, 23, 3, 23, 78, 23},
      {"columns reversed", 30, 5, 20, 8, 10, 5, 20, 8},
      {"rows reversed", 10, 9, 20, 8, 10, 5, 20, 8},
      {"reversed before clamping", 90, 5, 85, 8, 10, 5, 20, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A known window comes first, so a refused definition shows by leaving 10,5 to 20,8 in force.
    // Reversal is judged before clamping: columns 90 and 85 would both clamp to 80 and pass as a
    // one-column window.
    define_window(10, 5, 20, 8);
    define_window(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(located(0, 0), std::make_pair(c.left, c.top));
    EXPECT_EQ(located(200, 200), std::make_pair(c.right, c.bottom));
  }
}

TEST_F(WindowTest, DefineWindowPutsTheCursorAtItsTopLeft) {
  define_window(10, 5, 20, 8);
  window_put_string("ab");
  locate(1, 1);
  define_window(30, 12, 40, 14);
  EXPECT_EQ(cursor_column(), 0);  // the screen cursor stays
  // Output goes by the window's own position, not by the screen cursor left at 1,1.
  window_put_char('Z');
  EXPECT_EQ(ch(30, 12), 'Z');
  EXPECT_EQ(text(5, 10, 11), "ab");
}

// The window is 11 columns by 4 rows, so (3, 2) is screen cell 12,6, and column 12 or row 5 is
// held at the edge. Each coordinate is clamped by itself.
TEST_F(WindowTest, WindowLocateClamps) {
  define_window(10, 5, 20, 8);
  struct Case {
    int x, y, column, row;
  } cases[] = {{0, 0, 10, 5},  {1, 1, 10, 5},  {3, 2, 12, 6},     {11, 4, 20, 8},
               {12, 5, 20, 8}, {-3, 3, 10, 7}, {200, 200, 20, 8}, {4, 0, 13, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(located(c.x, c.y), std::make_pair(c.column, c.row));
    EXPECT_EQ(bios_calls(0x13).back().dx, ((c.row - 1) * 80 + c.column - 1) * 2);
  }
}

struct Move {
  const char* name;
  int x, y;  // window position the cursor starts at
  std::string bytes;
  int end_x, end_y;  // window position it ends at
  bool scrolled;
};

// Tab stops are window columns 8, 16 and 24, unlike the screen writer's 9 and 17. From column 16
// of a 20-column row the tab runs on to 24 - 20 = 4 in the next row. Filling the last row leaves a
// wrap pending at column 20, and the 21st letter scrolls.
TEST_F(WindowTest, CursorMovesInsideTheWindow) {
  // A window of 20 columns and 4 rows: columns 11 to 30, rows 6 to 9.
  const Move moves[] = {
      {"letters", 1, 1, "AB", 3, 1, false},
      {"full row", 1, 2, std::string(20, 'x'), 1, 3, false},
      {"full last row", 1, 4, std::string(20, 'x'), 20, 4, false},
      {"one past the last row", 1, 4, std::string(21, 'x'), 2, 4, true},
      {"line feed", 5, 2, "\n", 1, 3, false},
      {"line feed on the last row", 5, 4, "\n", 1, 4, true},
      {"return", 5, 4, "\r", 1, 4, false},
      {"back space at the left edge", 1, 2, "\b", 1, 2, false},
      {"back space", 3, 2, "\b", 2, 2, false},
      {"0x0B and 0x0C", 3, 2, "\x0B\x0C", 3, 2, false},
      {"tab from window column 1", 1, 1, "\t", 8, 1, false},
      {"tab from window column 8", 8, 1, "\t", 16, 1, false},
      {"tab from window column 3", 3, 1, "\t", 8, 1, false},
      {"tab from window column 16", 16, 2, "\t", 4, 3, false},
      {"full width in the right column", 20, 2, "\x82\xA0", 3, 3, false},
      {"full width in the right column of the last row", 20, 4, "\x82\xA0", 3, 4, true},
      {"full width before the right column", 19, 2, "\x82\xA0", 1, 3, false},
  };
  for (const Move& c : moves) {
    SCOPED_TRACE(c.name);
    reset_console();
    fill_rows_with_letters();
    define_window(11, 6, 30, 9);
    window_locate(c.x, c.y);
    window_put_string(c.bytes.c_str());
    // The window starts at column 11 and row 6, so window position 1,1 is screen cell 10 + 1, 5 +
    // 1.
    EXPECT_EQ(cursor_column() + 1, 10 + c.end_x);
    EXPECT_EQ(cursor_row() + 1, 5 + c.end_y);
    // The window's top right cell shows 'f' until a scroll brings up the 'g' of the row below.
    EXPECT_EQ(ch(30, 6), c.scrolled ? 'g' : 'f');
  }
}

TEST_F(WindowTest, ScrollingMovesOnlyTheWindow) {
  fill_rows_with_letters();
  define_window(11, 6, 30, 9);
  window_locate(1, 4);
  set_colour(5);
  window_put_string("\n");
  // Columns 10 and 31 lie just outside the window, so they have to keep their letters and
  // attributes on each row checked.
  EXPECT_EQ(text(5, 10, 31), std::string(22, 'e'));
  EXPECT_EQ(text(6), std::string(10, 'f') + std::string(20, 'g') + std::string(50, 'f'));
  EXPECT_EQ(text(8, 10, 31), "h" + std::string(20, 'i') + "h");
  EXPECT_EQ(text(9, 10, 31), "i" + std::string(20, ' ') + "i");
  EXPECT_EQ(at(11, 9), 0x04A1);
  EXPECT_EQ(at(10, 9), 0x0109);
  EXPECT_EQ(text(10, 10, 31), std::string(22, 'j'));
}

// With no row below to move up, the scroll just blanks columns 3 to 78. AB is gone and C stands in
// the first window column.
TEST_F(WindowTest, OneRowWindowIsClearedByALineFeed) {
  fill_rows_with_letters();
  define_window(3, 23, 78, 23);
  window_put_string("AB\nC");
  EXPECT_EQ(text(23, 1, 6), "wwC   ");
  EXPECT_EQ(text(23, 78, 80), " ww");
  EXPECT_EQ(ch(40, 22), 'v');
  EXPECT_EQ(cursor_column(), 3);
  EXPECT_EQ(cursor_row(), 22);
}

// The window writer marks the right half with 0x8000, giving 0x2204 and 0xA204, where the screen
// writer adds 0x80.
TEST_F(WindowTest, FullWidthCellsOfTheWindowWriter) {
  struct Case {
    const char* bytes;
    uint16_t left, right;
  } cases[] = {{"\x82\xA0", 0x2204, 0xA204}, {"\x88\x9F", 0x2110, 0xA110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    define_window(5, 5, 20, 10);
    set_colour(0x47);
    window_put_string(c.bytes);
    EXPECT_EQ(ch(5, 5), c.left);
    EXPECT_EQ(ch(6, 5), c.right);
    EXPECT_EQ(at(6, 5), 0x04E9);
  }
}

// The screen writer holds 0x82 while the window writer prints A and then holds 0x88. Each second
// byte joins the lead byte of its own writer, and the locate leaves the window's position at
// column 6.
TEST_F(WindowTest, EachWriterKeepsItsOwnLeadByte) {
  define_window(5, 5, 20, 10);
  put_string("\x82");
  window_put_string("A\x88");
  locate(1, 1);
  put_string("\xA0");
  window_put_string("\x9F");
  EXPECT_EQ(ch(1, 1), 0x2204);
  EXPECT_EQ(ch(2, 1), 0x2284);
  EXPECT_EQ(ch(5, 5), 'A');
  EXPECT_EQ(ch(6, 5), 0x2110);
  EXPECT_EQ(ch(7, 5), 0xA110);
}

TEST_F(WindowTest, WindowOutputMovesTheScreenCursorOncePerString) {
  define_window(5, 5, 20, 10);
  // Earlier calls are dropped so that the count covers window output alone: one call for "abc",
  // then one for each of two blanks, makes 3.
  forget_calls();
  window_put_string("abc");
  EXPECT_EQ(bios_count(0x13), 1);
  EXPECT_EQ(cursor_column(), 7);
  EXPECT_EQ(cursor_row(), 4);
  window_spaces(2);
  window_spaces(0);
  window_spaces(-1);
  EXPECT_EQ(bios_count(0x13), 3);
  EXPECT_EQ(text(5, 5, 10), "abc   ");
  EXPECT_EQ(window_printf("%s-%d", "x", 42), 4);
  EXPECT_EQ(text(5, 5, 14), "abc  x-42 ");
}

TEST_F(WindowTest, ClearWindowAndRow) {
  fill_rows_with_letters();
  define_window(5, 5, 8, 7);
  window_put_string("xx");
  locate(1, 1);
  set_colour(6);
  // The row is counted within the window, so this clears screen row 6 and leaves the "xx" on row
  // 5.
  clear_window_row(2);
  EXPECT_EQ(text(6, 4, 9), "f    f");
  EXPECT_EQ(text(5, 4, 9), "exxeee");
  clear_window();
  EXPECT_EQ(text(5, 4, 9), "e    e");
  EXPECT_EQ(text(7, 4, 9), "g    g");
  EXPECT_EQ(text(8, 4, 9), "hhhhhh");
  EXPECT_EQ(at(8, 7), 0x04C1);
  EXPECT_EQ(cursor_column(), 0);  // the screen cursor stays
  // clear_window homes the window's position too, so Q lands in the first cell.
  window_put_char('Q');
  EXPECT_EQ(ch(5, 5), 'Q');
}

TEST_F(WindowTest, WrapPendingInTheWindowsLastCell) {
  fill_rows_with_letters();
  define_window(11, 6, 14, 7);
  window_locate(1, 2);
  window_put_string("ABCD");
  EXPECT_EQ(cursor_column() + 1, 14);
  // ABCD fills the bottom row, but nothing has scrolled yet.
  EXPECT_EQ(ch(11, 6), 'f');
  window_put_string("\r");  // a pending wrap scrolls first
  EXPECT_EQ(text(6, 11, 14), "ABCD");
  EXPECT_EQ(text(7, 11, 14), "    ");
  EXPECT_EQ(cursor_column() + 1, 11);
}

}  // namespace
}  // namespace rozu
