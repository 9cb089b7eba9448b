// The text screen: two planes of 16-bit cell words (characters and attributes), 80 cells a row,
// written straight into the text VRAM. Positions are 1-based (column 1 to 80, row 1 to
// line_count()) and rectangles inclusive; nothing here clamps, callers stay on the screen.
#pragma once

#include <cstdint>

namespace rozu {

// The PC-9801 line-drawing characters.
inline constexpr uint16_t kLineHorizontal = 0x95;
inline constexpr uint16_t kLineVertical = 0x96;
inline constexpr uint16_t kLineCrossing = 0x8F;
inline constexpr uint16_t kLineStemUp =
    0x90;  // horizontal line, a vertical one ends on it from above
inline constexpr uint16_t kLineStemDown =
    0x91;  // horizontal line, a vertical one leaves it downwards
inline constexpr uint16_t kLineStemLeft =
    0x92;  // vertical line, a horizontal one ends on it from the left
inline constexpr uint16_t kLineStemRight =
    0x93;  // vertical line, a horizontal one leaves it to the right
inline constexpr uint16_t kCornerTopLeft = 0x98;
inline constexpr uint16_t kCornerTopRight = 0x99;
inline constexpr uint16_t kCornerBottomLeft = 0x9A;
inline constexpr uint16_t kCornerBottomRight = 0x9B;

inline constexpr uint16_t kBlankCell = 0x0020;
inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenRows = 31;

enum class Plane { kChars, kAttrs };

// Rows on the screen: 20, 25 or 31 (25 until the console is taken over).
int line_count();
void set_line_count(int rows);
// High resolution selects the VRAM at 0xE000/0xE200 instead of 0xA000/0xA200.
bool high_resolution();
void set_high_resolution(bool high);
// Segments the planes are written at.
uint16_t plane_segment(Plane plane);
void set_plane_segments(uint16_t chars, uint16_t attrs);

// The attribute word written with every character, fill and line.
uint16_t current_attribute();
void set_current_attribute(uint16_t attribute);
// Sets current_attribute from a colour code: colour number in bits 0-2, blink 0x10, reverse
// 0x20, underline 0x40, vertical line 0x80, bits 11-15 carried along.
void set_colour(int colour);
// The colour code current_attribute stands for.
int current_colour();

// JIS X 0208 code of a two-byte Shift_JIS code (lead byte high); no pair is rejected.
uint16_t sjis_to_jis(uint16_t code);
// The left cell word of a full-width character with JIS code `jis`.
uint16_t jis_left_cell(uint16_t jis);

// Cell index (from 0) of column x, row y.
int cell_index(int x, int y);
// Word of one cell and writes of one cell (character with current_attribute).
uint16_t cell_word(Plane plane, int x, int y);
void put_cell(int x, int y, uint16_t character);

// `count` cells of `plane` from cell `first` get `word`.
void fill_cells(Plane plane, int first, int count, uint16_t word);
// Copies `count` words of `plane` from cell `source` to cell `destination`, in ascending order.
void copy_cells(Plane plane, int source, int destination, int count);

// Blank cells with current_attribute: one whole row, or a rectangle.
void clear_line(int row);
void clear_rect(int x1, int y1, int x2, int y2);

// Lines of the line-drawing characters that join the lines already on the screen.
void draw_hline(int row, int first_column, int last_column);
void draw_vline(int column, int first_row, int last_row);
// A box with corners; 0, or -1 (nothing drawn) when it has no inside cell.
int draw_frame(int x1, int y1, int x2, int y2);

// A rectangle's cells to a buffer: per row, its character words then its attribute words
// (2 * (x2 - x1 + 1) words a row); restore_rect writes such a buffer back.
void save_rect(int x1, int y1, int x2, int y2, uint16_t* buffer);
void restore_rect(int x1, int y1, int x2, int y2, const uint16_t* buffer);
// Moves a rectangle's cells (both planes) so that its top-left lands on (dx, dy); overlapping
// rectangles copy correctly. Returns 1.
int copy_rect(int x1, int y1, int x2, int y2, int dx, int dy);

// Back to the state before the console is taken over (for tests).
void reset_text_screen();

}  // namespace rozu
