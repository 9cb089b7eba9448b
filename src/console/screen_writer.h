// The screen writer: a byte-stream writer over the whole screen with the screen cursor, the one
// the hardware shows. Positions are 1-based and clamped to the screen.
#pragma once

#include <cstdint>

namespace rozu {

// Screen cursor to column x, row y (clamped); the pending wrap is cleared; sync_cursor.
void locate(int x, int y);
// One byte through the screen writer, then sync_cursor.
void put_char(int b);
// Every byte of a zero-terminated string through the screen writer, then sync_cursor once.
void put_string(const char* text);
// n blanks through put_char; nothing when n is 0 or less.
void put_spaces(int n);
// Formats into the print buffer, locate (x, y), put_string; returns the formatted length.
int printf_at(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// As printf_at, with set_colour(colour) before the string; the colour stays set.
int printf_at_colour(int x, int y, int colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The screen cursor, counted from 0.
int cursor_column();
int cursor_row();
// Every cell of every row blank with current_attribute, then locate (1, 1).
void clear_screen();
// Rows 2 to line_count() move up one row, the last row is cleared, the cursor goes to its left.
void scroll_screen();
// The hardware cursor (INT 18h AH=13h) and the MS-DOS console's cursor bytes follow the screen
// cursor.
void sync_cursor();

// The console's take-over: cursor at (1, 1), no wrap pending, tab width 8.
void home_screen_writer();
// Back to the state before the console is taken over (for tests).
void reset_screen_writer();

}  // namespace rozu
