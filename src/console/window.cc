/*
 * Runs the same write_byte as the screen writer, but with the edges and cursor of one rectangle.
 * The window keeps its cursor in screen coordinates; only the arguments of window_locate and
 * clear_window_row count from the window's corner. After output the screen cursor is moved onto
 * the window cursor with locate, whereas defining, clearing or scrolling the window changes only
 * its own cursor.
 */
#include "src/console/window.h"

#include <cstdarg>

#include "src/console/byte_writer.h"
#include "src/console/screen_writer.h"
#include "src/console/text_screen.h"

namespace rozu {

namespace {

struct Window {
  WriterState state;
};

Window window;

constexpr WriterRules kWindowRules{1, true, &scroll_window};

void locate_window_cursor() { locate(window.state.column, window.state.row); }

void home_window_cursor() {
  window.state.column = window.state.left;
  window.state.row = window.state.top;
  window.state.wrap_pending = false;
}

}  // namespace

void define_window(int x1, int y1, int x2, int y2) {
  // The order is checked before the edges are clamped.
  if (x1 > x2 || y1 > y2) {
    return;
  }
  window.state.left = x1 < 1 ? 1 : x1;
  window.state.top = y1 < 1 ? 1 : y1;
  window.state.right = x2 > kScreenColumns ? kScreenColumns : x2;
  // The bottom is fixed here; a later set_line_count does not resize the window.
  window.state.bottom = y2 > line_count() ? line_count() : y2;
  home_window_cursor();
}

void window_locate(int x, int y) {
  WriterState& s = window.state;
  int width = s.right - s.left + 1;
  int height = s.bottom - s.top + 1;
  // In a window of columns 10 to 20, x = 3 is screen column 12 and x = 15 stops at 20.
  s.column = x < 1 ? s.left : x > width ? s.right : s.left + x - 1;
  s.row = y < 1 ? s.top : y > height ? s.bottom : s.top + y - 1;
  s.wrap_pending = false;
  locate_window_cursor();
}

void window_put_char(int b) {
  write_byte(window.state, kWindowRules, static_cast<uint8_t>(b));
  locate_window_cursor();
}

void window_put_string(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    write_byte(window.state, kWindowRules, static_cast<uint8_t>(*p));
  }
  locate_window_cursor();
}

void window_spaces(int n) {
  for (int i = 0; i < n; ++i) {
    window_put_char(' ');
  }
}

int window_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_print_buffer(format, args);
  va_end(args);
  window_put_string(print_buffer());
  return n;
}

void clear_window() {
  clear_rect(window.state.left, window.state.top, window.state.right, window.state.bottom);
  home_window_cursor();
}

void clear_window_row(int n) {
  // n is not clamped, so it has to lie within the window's height.
  int row = window.state.top + n - 1;
  clear_rect(window.state.left, row, window.state.right, row);
}

void scroll_window() {
  WriterState& s = window.state;
  if (s.bottom > s.top) {
    copy_rect(s.left, s.top + 1, s.right, s.bottom, s.left, s.top);
  }
  // The height is also the number of the last row: for rows 5 to 14 it is 10, and 5 + 10 - 1 = 14
  // is cleared. This must follow the copy, which still reads that row.
  clear_window_row(s.bottom - s.top + 1);
  s.wrap_pending = false;
  s.column = s.left;
  s.row = s.bottom;
}

void window_to_whole_screen() {
  window.state.left = 1;
  window.state.top = 1;
  window.state.right = kScreenColumns;
  window.state.bottom = line_count();
  home_window_cursor();
}

void reset_window() { window = Window{}; }

}  // namespace rozu
