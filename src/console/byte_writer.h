// The byte-stream writing shared by the screen writer and the window writer: control
// characters, Shift_JIS lead bytes joined with the byte after them into a full-width character,
// wrapping at the right edge and scrolling off the bottom edge. Each writer keeps one WriterState
// and supplies its own edges, tab rule, right-cell form and scroll.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace rozu {

// How wide a tab is, shared by both writers (8 once the console is taken over).
int tab_width();
void set_tab_width(int width);

// The printf-style formatting into the one print buffer (512 bytes) that printf_at,
// printf_at_colour and window_printf share. Text beyond 511 bytes is cut off; returns the
// length of what the buffer holds.
int format_print_buffer(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
const char* print_buffer();

struct WriterState {
  // Edges, inclusive, in screen columns and rows (from 1).
  int left = 1;
  int top = 1;
  int right = 80;
  int bottom = 25;
  // The cursor in screen columns and rows (from 1).
  int column = 1;
  int row = 1;
  bool wrap_pending = false;  // the last column of the last row was filled
  uint8_t lead_byte = 0;      // a Shift_JIS lead byte waiting for its trail byte; 0 when none
};

struct WriterRules {
  // The tab count is taken from (column - left + tab_base): 0 for the screen, 1 for a window.
  int tab_base;
  // The right cell of a full-width character: left | 0x0080 for the screen, left | 0x8000 (the
  // code + 0xE080 form) for a window.
  bool window_right_cell;
  // Scrolls the writer's area by one row, leaving its cursor at the left of the last row.
  void (*scroll)();
};

// Whether a byte begins a two-byte Shift_JIS character.
bool is_sjis_lead_byte(uint8_t b);

// One byte through a writer.
void write_byte(WriterState& state, const WriterRules& rules, uint8_t b);

}  // namespace rozu
