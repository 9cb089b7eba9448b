/*
 * Reads and writes the character and attribute planes of the text screen through the attached
 * machine. Positions become cell numbers in cell_index, then byte offsets in offset_of, and the
 * plane's segment is looked up on each access, so set_plane_segments takes effect at once. Single
 * cells go as words, runs as blocks of bytes. Characters, fills and lines take their attribute
 * from the one current attribute in screen, so a colour must be set before drawing; copies and
 * restores carry the stored attributes instead.
 */
#include "src/console/text_screen.h"

#include <algorithm>
#include <array>
#include <vector>

#include "src/console/bios.h"
#include "src/console/platform.h"

namespace rozu {

namespace {

struct TextScreen {
  int line_count = 25;
  bool high_resolution = false;
  uint16_t char_plane = kTextCharPlane;
  uint16_t attr_plane = kTextAttrPlane;
  uint16_t current_attribute = 0x00E1;
};

TextScreen screen;

// A cell is one 16-bit word, so row 2 begins at cell 80, byte 160.
uint16_t offset_of(int cell) { return static_cast<uint16_t>(cell * 2); }

uint16_t word_at(Plane plane, int cell) {
  return machine().peek_word(plane_segment(plane), offset_of(cell));
}

void set_word_at(Plane plane, int cell, uint16_t word) {
  machine().poke_word(plane_segment(plane), offset_of(cell), word);
}

// The character a line puts on a cell, from the word already there: `join` when the cell holds
// the line drawn across (`across`), else the line's own character.
uint16_t line_char(int x, int y, uint16_t across, uint16_t join, uint16_t own) {
  return cell_word(Plane::kChars, x, y) == across ? join : own;
}

}  // namespace

int line_count() { return screen.line_count; }
void set_line_count(int rows) { screen.line_count = rows; }
bool high_resolution() { return screen.high_resolution; }
// Stores the flag alone; the planes move through set_plane_segments.
void set_high_resolution(bool high) { screen.high_resolution = high; }

uint16_t plane_segment(Plane plane) {
  return plane == Plane::kChars ? screen.char_plane : screen.attr_plane;
}

void set_plane_segments(uint16_t chars, uint16_t attrs) {
  screen.char_plane = chars;
  screen.attr_plane = attrs;
}

uint16_t current_attribute() { return screen.current_attribute; }
void set_current_attribute(uint16_t attribute) { screen.current_attribute = attribute; }

void set_colour(int colour) {
  unsigned c = static_cast<uint16_t>(colour);
  // The colour number moves up to bits 5-7, the four flags move down to bits 1-4, and bit 0 is set
  // in every result. Colour 0x25 gives 0xA0 | 0x04 | 0x01 = 0xA5, and 0x04A5 with the bit added
  // below.
  unsigned a = (c & 0xF800) | ((c & 0x00F0) >> 3) | ((c & 0x0007) << 5) | 0x0001;
  unsigned number = c & 0x000F;
  // Number 8 has the same low three bits as 0, so bit 10 tells them apart: 8 gives 0x0401 and 0
  // gives 0x0001.
  if (number >= 1 && number <= 8) {
    a |= 0x0400;
  }
  screen.current_attribute = static_cast<uint16_t>(a);
}

int current_colour() {
  unsigned a = screen.current_attribute;
  unsigned c = (a & 0xF800) | ((a & 0x001E) << 3) | ((a & 0x00E0) >> 5);
  // Bit 10 is also set for 1 to 7, so it means 8 only when the three colour bits are zero.
  if ((a & 0x00E0) == 0 && (a & 0x0400) != 0) {
    c |= 8;
  }
  return static_cast<int>(c);
}

uint16_t sjis_to_jis(uint16_t code) {
  unsigned hi = code >> 8;
  unsigned lo = code & 0xFF;
  // Lead bytes come in two ranges, and the two offsets join them: 0x9F gives 0x2E and 0xE0 gives
  // 0x2F.
  hi = hi <= 0x9F ? hi - 0x71 : hi - 0xB1;
  // One lead byte covers two JIS rows; this is the odd one, and a trail byte in the upper half
  // moves on to the next. 0x834A gives 0x252B, while 0x889F gives 0x3021.
  hi = hi * 2 + 1;
  // Shift_JIS has no trail byte 0x7F, so the values above it close the gap.
  if (lo > 0x7F) {
    lo -= 1;
  }
  if (lo >= 0x9E) {
    lo -= 0x7D;
    hi += 1;
  } else {
    lo -= 0x1F;  // a trail byte below 0x1F wraps and fills the high byte
  }
  return static_cast<uint16_t>((hi << 8) | lo);
}

uint16_t jis_left_cell(uint16_t jis) {
  // The row, less 0x20, goes in the low byte and the cell number in the high byte: 0x3021 becomes
  // 0x2110.
  unsigned row = static_cast<uint8_t>((jis >> 8) - 0x20);
  unsigned cell = jis & 0xFF;
  return static_cast<uint16_t>((cell << 8) | row);
}

int cell_index(int x, int y) { return (y - 1) * kScreenColumns + (x - 1); }

uint16_t cell_word(Plane plane, int x, int y) { return word_at(plane, cell_index(x, y)); }

void put_cell(int x, int y, uint16_t character) {
  int cell = cell_index(x, y);
  set_word_at(Plane::kChars, cell, character);
  set_word_at(Plane::kAttrs, cell, screen.current_attribute);
}

// A run of cells of one plane as the words the screen holds (low byte first); at most a row.
using RowWords = std::array<uint8_t, 2 * kScreenColumns>;

void read_cells(Plane plane, int first, int count, uint16_t* words) {
  // Room for 80 cells; a larger count would run past the array, so longer runs have to be split by
  // the caller.
  RowWords bytes;
  machine().read_block(plane_segment(plane), offset_of(first), bytes.data(),
                       static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i) * 2;
    words[i] = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
}

void write_cells(Plane plane, int first, int count, const uint16_t* words) {
  RowWords bytes;
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i) * 2;
    bytes[at] = static_cast<uint8_t>(words[i]);
    bytes[at + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  machine().write_block(plane_segment(plane), offset_of(first), bytes.data(),
                        static_cast<size_t>(count) * 2);
}

void fill_cells(Plane plane, int first, int count, uint16_t word) {
  std::array<uint16_t, kScreenColumns> words;
  words.fill(word);
  // Split into runs that write_cells can hold: 100 cells go as 80 and 20. A count of 0 or less
  // writes nothing.
  for (int done = 0; done < count; done += kScreenColumns) {
    write_cells(plane, first + done, std::min(count - done, kScreenColumns), words.data());
  }
}

void copy_cells(Plane plane, int source, int destination, int count) {
  if (count <= 0) return;
  // Only a destination inside the source, above its start, needs the slow way: copying three cells
  // of A B C D from cell 0 to cell 1 leaves A A A A.
  if (source < destination && destination < source + count) {
    // Copied forwards cell by cell, a lower source repeats itself over the destination.
    for (int i = 0; i < count; ++i) {
      set_word_at(plane, destination + i, word_at(plane, source + i));
    }
    return;
  }
  // The whole source is read before anything is written, so a lower destination may overlap it, as
  // when scroll_screen moves rows up.
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
  machine().read_block(plane_segment(plane), offset_of(source), bytes.data(), bytes.size());
  machine().write_block(plane_segment(plane), offset_of(destination), bytes.data(), bytes.size());
}

void clear_line(int row) { clear_rect(1, row, kScreenColumns, row); }

void clear_rect(int x1, int y1, int x2, int y2) {
  int width = x2 - x1 + 1;
  for (int y = y1; y <= y2; ++y) {
    fill_cells(Plane::kChars, cell_index(x1, y), width, kBlankCell);
    fill_cells(Plane::kAttrs, cell_index(x1, y), width, screen.current_attribute);
  }
}

void draw_hline(int row, int first_column, int last_column) {
  for (int x = first_column; x <= last_column; ++x) {
    uint16_t join = x == first_column  ? kLineStemRight
                    : x == last_column ? kLineStemLeft
                                       : kLineCrossing;
    // The old character must be read before put_cell replaces it. Only a plain vertical line is
    // joined; a cell that already holds a joint or corner gets the plain horizontal character.
    put_cell(x, row, line_char(x, row, kLineVertical, join, kLineHorizontal));
  }
}

void draw_vline(int column, int first_row, int last_row) {
  for (int y = first_row; y <= last_row; ++y) {
    // The first row is tested first, so a line of one cell joins as a starting end.
    uint16_t join = y == first_row ? kLineStemDown : y == last_row ? kLineStemUp : kLineCrossing;
    put_cell(column, y, line_char(column, y, kLineHorizontal, join, kLineVertical));
  }
}

int draw_frame(int x1, int y1, int x2, int y2) {
  if (x2 - x1 < 2 || y2 - y1 < 2) {
    return -1;
  }
  // The sides stop one cell short of the corners, which are then written outright without looking
  // at what was there: columns 1 to 10 get a line from 2 to 9.
  draw_hline(y1, x1 + 1, x2 - 1);
  draw_hline(y2, x1 + 1, x2 - 1);
  draw_vline(x1, y1 + 1, y2 - 1);
  draw_vline(x2, y1 + 1, y2 - 1);
  put_cell(x1, y1, kCornerTopLeft);
  put_cell(x2, y1, kCornerTopRight);
  put_cell(x1, y2, kCornerBottomLeft);
  put_cell(x2, y2, kCornerBottomRight);
  return 0;
}

void save_rect(int x1, int y1, int x2, int y2, uint16_t* buffer) {
  int width = x2 - x1 + 1;
  for (int y = y1; y <= y2; ++y) {
    int first = cell_index(x1, y);
    // read_cells takes at most one row, so the rectangle may be no wider than 80 columns.
    read_cells(Plane::kChars, first, width, buffer);
    buffer += width;
    read_cells(Plane::kAttrs, first, width, buffer);
    buffer += width;
  }
}

void restore_rect(int x1, int y1, int x2, int y2, const uint16_t* buffer) {
  int width = x2 - x1 + 1;
  for (int y = y1; y <= y2; ++y) {
    int first = cell_index(x1, y);
    write_cells(Plane::kChars, first, width, buffer);
    buffer += width;
    write_cells(Plane::kAttrs, first, width, buffer);
    buffer += width;
  }
}

int copy_rect(int x1, int y1, int x2, int y2, int dx, int dy) {
  std::array<uint16_t, 2 * kScreenColumns> row_buffer{};
  int rows = y2 - y1 + 1;
  for (int i = 0; i < rows; ++i) {
    // Rows are taken in the order that reads each one before it is overwritten. Rows 2-5 moving to
    // row 1 go from the top down; rows 1-3 moving to row 2 go from the bottom up, 3 to 4 first.
    // Sideways overlap does no harm, since a whole row is buffered before it is written.
    int from = y1 > dy ? y1 + i : y2 - i;
    int to = y1 > dy ? dy + i : dy + (y2 - y1) - i;
    save_rect(x1, from, x2, from, row_buffer.data());
    restore_rect(dx, to, dx + (x2 - x1), to, row_buffer.data());
  }
  return 1;
}

void reset_text_screen() { screen = TextScreen{}; }

}  // namespace rozu
