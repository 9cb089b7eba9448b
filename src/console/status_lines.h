// The console's own bottom lines for a text-entry screen: a key-status line on the last row
// (SHIFT, CAPS, kana, GRPH, CTRL and INSERT) and the function-key labels on the row above it,
// switching to the SHIFT or CTRL labels while those keys are down. The line editor turns them
// on through its flags.
#pragma once

#include <cstdint>

namespace rozu {

// Flags of the line editor that switch the lines on.
inline constexpr int STATUS_KEY_LINE = 0x01;    // key-status line on the bottom row
inline constexpr int STATUS_LABEL_LINE = 0x02;  // function-key labels on the row above it

// A label line: ten 8-byte fields (field k for function key k) and the zero.
inline constexpr int KEY_LABEL_LINE_SIZE = 81;

// At the start of an edit with non-zero flags: the bottom row is saved (for any non-zero flags,
// so that what the editor draws there is given back at its end); with STATUS_KEY_LINE every
// active indicator shows at the next update; with STATUS_LABEL_LINE the labels are read from the
// key settings and the plain set is shown.
void status_lines_begin(int flags);
// Follows the shift byte: 0 when it has not changed since the last call, else draws what changed
// and returns 1.
int update_status_line(int flags);
// "INSERT" in column 74 of the bottom row, or blanks there.
void show_insert_mode(int on);
// One whole row (1-based), both planes, to and from the row save buffers.
void save_screen_row(int row);
void restore_screen_row(int row);
// Reads the labels of F1-F10, SHIFT+F1-F10 and CTRL+F1-F10 from the key settings into the three
// label lines.
void load_key_labels();
// Shows the fields of `line` from function key `first` on at their columns of `row`, at most six
// bytes each, in `colour` with the reverse bit.
void show_key_labels(int row, int colour, int first, const char* line);
// Label line of set 1 (plain), 2 (SHIFT) or 3 (CTRL), as load_key_labels left it.
const char* key_label_line(int set);

// A key setting of `size` bytes (6 or 16) of key number `key`, read into or written from `bytes`
// through the key-setting service and a transfer buffer in the data segment.
void read_key_setting_bytes(int key, uint8_t* bytes, int size);
void write_key_setting_bytes(int key, const uint8_t* bytes, int size);

// Back to the state before the first use (tests).
void reset_status_lines();

}  // namespace rozu
