// The text screen as the terminal shows it: each cell of the VRAM planes turned into what one
// terminal column draws (glyph, colour, reverse, underline, blink), with the cells that changed
// since the last look, so that only those are sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/machine/layout.h"
#include "host/machine/text_cells.h"

namespace rozu::host {

// What one terminal column shows.
struct ScreenCell {
  std::string text = " ";  // UTF-8; empty where the full-width character to the left covers it
  bool wide = false;       // `text` takes this column and the next
  uint8_t colour = 7;      // colour number: bit 0 blue, bit 1 red, bit 2 green (7 white)
  bool reverse = false;
  bool underline = false;
  bool blink = false;

  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The look of one row from its character and attribute words (80 each). A full-width character
// is its left half followed by a right half: one wide glyph on the left column and the right
// column covered, or, where the character takes one terminal column, the glyph and a blank (a
// horizontal line, such as the title bar's ―, twice: it spans both columns). A
// half without its other half, and every cell whose attribute lacks "shown", is a blank.
// `decode` turns a character word into its glyph (tests pass one of their own).
using CellDecoder = CellGlyph (*)(uint16_t word);
std::vector<ScreenCell> render_row(const uint16_t* chars, const uint16_t* attrs,
                                   CellDecoder decode = decode_cell);

class ScreenModel {
 public:
  explicit ScreenModel(CellDecoder decode = decode_cell) : decode_(decode) {}

  // Looks at `rows` rows of the planes (row-major, 80 words a row) and notes which cells look
  // different from the last look (all of them after a change of row count or `invalidate`).
  void update(const uint16_t* chars, const uint16_t* attrs, int rows);

  // Forgets what the terminal shows: the next update reports every cell.
  void invalidate() { cells_.clear(); }

  int rows() const { return rows_; }
  const ScreenCell& cell(int row, int column) const {
    return cells_[static_cast<size_t>(row * layout::kTextColumns + column)];
  }
  // Cells (row * 80 + column) that changed in the last update, in order.
  const std::vector<int>& changed() const { return changed_; }

 private:
  CellDecoder decode_;
  int rows_ = 0;
  std::vector<ScreenCell> cells_;
  std::vector<int> changed_;
};

}  // namespace rozu::host
