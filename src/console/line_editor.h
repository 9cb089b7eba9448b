// The line editor: edits a Shift_JIS text in place inside a rectangle of the text screen, with
// the text wrapped over the rows it needs and two-byte characters kept whole. It reads console
// characters; while it runs, the cursor and editing keys send the edit-key codes below.
#pragma once

#include <cstdint>

namespace rozu {

// The codes the editor acts on. The special keys are set to send them during an edit.
inline constexpr int EDIT_KEY_RIGHT = 0x04;      // right arrow
inline constexpr int EDIT_KEY_UP = 0x05;         // up arrow
inline constexpr int EDIT_KEY_DELETE = 0x07;     // DEL
inline constexpr int EDIT_KEY_BACKSPACE = 0x08;  // BS
inline constexpr int EDIT_KEY_LEFT = 0x13;       // left arrow
inline constexpr int EDIT_KEY_INSERT = 0x16;     // INS
inline constexpr int EDIT_KEY_DOWN = 0x18;       // down arrow
inline constexpr int EDIT_KEY_CLEAR = 0x19;      // Ctrl-Y
inline constexpr int EDIT_KEY_ROLL_UP = 0x12;    // ROLL UP: ends the edit
inline constexpr int EDIT_KEY_ROLL_DOWN = 0x03;  // ROLL DOWN: ends the edit

// The editor's tables bound a text to this many bytes and the zero.
inline constexpr int EDIT_TABLE_SIZE = 1024;

// Edits `text` (zero-terminated; the buffer holds at least max_length + 2 bytes) in the area
// from (left, top) to (right, bottom), 1-based, the cursor starting on the first byte, in
// `colour` (0: the current colour) on blanks of colour 7. The edit ends on a control character
// the editor does not handle, or when the cursor reaches max_length; returns the last byte read
// (for a typed two-byte character, its first byte).
int edit_line(char* text, int max_length, int left, int top, int right, int bottom, int colour);

// As edit_line, the cursor starting at the 1-based byte *position (moved off a second byte, and
// to the end when beyond it); *position receives the 1-based position at the end. Colours of 0
// mean the colour current at entry. Non-zero flags show the status lines (STATUS_KEY_LINE,
// STATUS_LABEL_LINE of status_lines.h).
int edit_line_ex(char* text, int max_length, int left, int top, int right, int bottom,
                 int16_t* position, int text_colour, int fill_colour, int flags);

// Sets keys 21 to 28 (ROLL UP, ROLL DOWN, INS, DEL and the four arrows) to send the edit-key
// codes, keeping their settings; restore_edit_keys writes the kept settings back.
void program_edit_keys();
void restore_edit_keys();
// Whether the edit keys are programmed now.
bool edit_keys_programmed();

// Back to the state before the first edit (tests).
void reset_line_editor();

}  // namespace rozu
