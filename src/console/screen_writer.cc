/*
 * Feeds bytes to the shared write_byte with a cursor state that covers the whole screen. The state
 * counts from 1 and is the master copy: sync_cursor derives the hardware cursor and the MS-DOS
 * cursor bytes from it. Code that changes the state directly, as scroll_screen does, leaves those
 * behind until the next sync_cursor.
 */
#include "src/console/screen_writer.h"

#include <cstdarg>

#include "src/console/bios.h"
#include "src/console/byte_writer.h"
#include "src/console/text_screen.h"

namespace rozu {

namespace {

struct ScreenWriter {
  WriterState state;
};

ScreenWriter writer;

// The edges are set afresh for each write because line_count() can change in between; cursor and
// pending wrap are kept.
WriterState& screen_state() {
  writer.state.left = 1;
  writer.state.top = 1;
  writer.state.right = kScreenColumns;
  writer.state.bottom = line_count();
  return writer.state;
}

constexpr WriterRules kScreenRules{0, false, &scroll_screen};

int clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

void locate(int x, int y) {
  writer.state.column = clamp(x, 1, kScreenColumns);
  writer.state.row = clamp(y, 1, line_count());
  writer.state.wrap_pending = false;
  sync_cursor();
}

void put_char(int b) {
  write_byte(screen_state(), kScreenRules, static_cast<uint8_t>(b));
  sync_cursor();
}

void put_string(const char* text) {
  WriterState& state = screen_state();
  for (const char* p = text; *p != '\0'; ++p) {
    write_byte(state, kScreenRules, static_cast<uint8_t>(*p));
  }
  sync_cursor();
}

void put_spaces(int n) {
  for (int i = 0; i < n; ++i) {
    put_char(' ');
  }
}

int printf_at(int x, int y, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_print_buffer(format, args);
  va_end(args);
  locate(x, y);
  put_string(print_buffer());
  return n;
}

int printf_at_colour(int x, int y, int colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_print_buffer(format, args);
  va_end(args);
  locate(x, y);
  set_colour(colour);
  put_string(print_buffer());
  return n;
}

int cursor_column() { return writer.state.column - 1; }
int cursor_row() { return writer.state.row - 1; }

void clear_screen() {
  clear_rect(1, 1, kScreenColumns, line_count());
  locate(1, 1);
}

void scroll_screen() {
  int rows = line_count();
  // All rows but the last: with 25 rows, 80 * 24 = 1920 cells move from cell 80 to cell 0.
  int count = kScreenColumns * (rows - 1);
  copy_cells(Plane::kChars, kScreenColumns, 0, count);
  copy_cells(Plane::kAttrs, kScreenColumns, 0, count);
  clear_line(rows);
  writer.state.column = 1;
  writer.state.row = rows;
  writer.state.wrap_pending = false;
}

void sync_cursor() {
  int column = writer.state.column - 1;
  int row = writer.state.row - 1;
  // The position is a byte offset with two bytes a cell: column 5 of row 2 gives (1 * 80 + 4) * 2
  // = 168.
  bios_cursor_move(static_cast<uint16_t>((row * kScreenColumns + column) * 2));
  set_work_byte(kDosWorkSegment, kDosCursorColumnByte, static_cast<uint8_t>(column));
  set_work_byte(kDosWorkSegment, kDosCursorRowByte, static_cast<uint8_t>(row));
}

void home_screen_writer() {
  writer.state.column = 1;
  writer.state.row = 1;
  writer.state.wrap_pending = false;
  set_tab_width(8);
}

void reset_screen_writer() {
  writer = ScreenWriter{};
  set_tab_width(8);
}

}  // namespace rozu
