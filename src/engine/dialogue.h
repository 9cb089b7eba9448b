// The conversion dialogue: the user's keys go to the input method until it passes back a key
// that ends the dialogue; committed text is collected into the result text.
#pragma once

#include <cstdint>

namespace rozu {

// The dialogue's display flags from the input method's status_flags: 0x100 -> 0x80 (redraw the
// composition), 0x80 -> 0x08 (pause, then the guide line), 0x02 and 0x01 (the guide line).
uint16_t display_flags();

// Takes the text the input method committed into `commit` (LINE_TEXT_SIZE bytes), draws it at
// the engine's cursor, moves the cursor behind it and appends it to `text`.
void collect_commit(char* commit, char* text);

// Runs a dialogue from the state the latest send_key left (its status, display flags and passed-
// back key). `commit` and `text` are LINE_TEXT_SIZE-byte buffers; text is changed in place.
// Returns LINE_NEXT, LINE_ABORT, LINE_RECONVERT, LINE_SKIP, LINE_INSERT or LINE_EDIT.
int16_t run_dialogue(uint16_t last_status, uint16_t flags, uint16_t passed_key, char* commit,
                     char* text);

// A dialogue without a source line: the user types the text into result (LINE_TEXT_SIZE bytes).
int16_t insert_typing(char* result);

}  // namespace rozu
