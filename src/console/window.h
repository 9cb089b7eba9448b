// The window writer: a byte-stream writer inside one rectangle of the screen, the window, with a
// cursor of its own. Positions given to these operations are 1-based; window positions count
// from the window's top-left cell.
#pragma once

namespace rozu {

// The window becomes columns x1 to x2, rows y1 to y2 (clamped to the screen), its cursor at its
// top-left, no wrap pending. Edges given in the wrong order leave the window as it was.
void define_window(int x1, int y1, int x2, int y2);
// Window cursor to window column x, row y (clamped to the window); the wrap pending is cleared;
// then locate on that screen cell.
void window_locate(int x, int y);
// One byte through the window writer, then locate on the window cursor.
void window_put_char(int b);
// Every byte of a zero-terminated string through the window writer, then locate once.
void window_put_string(const char* text);
// n blanks through window_put_char; nothing when n is 0 or less.
void window_spaces(int n);
// Formats into the print buffer and writes it with window_put_string; returns its length.
int window_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Every cell of the window blank with current_attribute; window cursor to its top-left, no wrap
// pending; the screen cursor stays.
void clear_window();
// Row n of the window (from 1), left to right edge, blank with current_attribute.
void clear_window_row(int n);
// The window's rows move up one row, its last row is cleared and the window cursor goes to its
// left; a window of one row is only cleared.
void scroll_window();

// After a mode set: the window is the whole screen, cursor at the top-left, no wrap pending.
void window_to_whole_screen();
// Back to the state before the console is taken over (for tests).
void reset_window();

}  // namespace rozu
