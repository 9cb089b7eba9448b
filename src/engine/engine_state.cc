/*
 * Keeps the single EngineState that callers change in place through a reference.
 */
#include "src/engine/engine_state.h"

#include "src/console/screen_writer.h"

namespace rozu {

namespace {
EngineState state;
}  // namespace

EngineState& engine_state() { return state; }

void reset_engine_state() { state = EngineState{}; }

void reread_engine_cursor() {
  // A cursor read as (2, 6) becomes (1, 1).
  state.conv_column = static_cast<int16_t>(cursor_column() - 1);
  state.conv_row = static_cast<int16_t>(cursor_row() - 5);
}

}  // namespace rozu
