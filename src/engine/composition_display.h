// Drawing what the input method holds: its guide line on the bottom row, its composition and the
// committed text at the engine's cursor in the conversion area.
#pragma once

#include <cstdint>

namespace rozu {

// The console colour code of an input-method attribute byte (0x08 underline, 0x04 reverse, the
// high nibble a colour).
uint16_t attribute_colour(uint8_t attribute);

// Draws the guide line from column x of row y with the screen writer.
void show_guide_line(int x, int y);
// Blanks as many cells from (x, y) as the guide line is long now.
void clear_guide_line(int x, int y);
// Draws the composition at window position (x, y); returns its length in bytes.
int16_t show_composition(int x, int y);
// Copies the committed text into buffer (LINE_TEXT_SIZE bytes), ends it with a zero and draws it
// at window position (x, y) in `colour`; returns its length.
int16_t take_commit_text(int x, int y, uint16_t colour, char* buffer);

}  // namespace rozu
