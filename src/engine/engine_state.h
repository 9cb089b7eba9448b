// The conversion engine's cursor and lengths, shared by the line feeder, the dialogue and the
// composition display for the line being converted.
#pragma once

#include <cstdint>

namespace rozu {

struct EngineState {
  int16_t conv_column = 1;  // 1-based position of the engine's cursor in the conversion area
  int16_t conv_row = 1;
  int16_t last_commit_length = 0;       // bytes of the last commit appended to the result text
  int16_t last_composition_length = 0;  // length of the composition last drawn
};

EngineState& engine_state();
// Back to the start of a line: cursor (1, 1), no commit, no composition.
void reset_engine_state();
// Takes the engine's cursor from the screen cursor after a write into the conversion area
// (which begins at screen column 3, row 7).
void reread_engine_cursor();

}  // namespace rozu
