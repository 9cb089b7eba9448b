// Taking the PC-9801 text screen over from MS-DOS at the start of a run and giving it back at
// the end: resolution, VRAM, text mode and line count, cursor type, the writers, the MS-DOS
// console's work-area bytes and its function-key line.
#pragma once

namespace rozu {

// Takes the screen over, keeping the line count the user had.
void console_init();
// Gives it back: the same text mode again and the saved work-area bytes; the function-key line
// is shown again when it was shown at the start.
void console_restore();
// Sets the text mode for a request (0, 0x01 for 20 lines or 0x10 for 31 lines in high
// resolution) and everything that follows from it: line count, cursor, window, work-area bytes.
void set_crt_mode(int request);
// Cursor type: bit 0 steady (else blinking), bit 1 visible. Remembers type & 3.
void set_cursor(int type);
int cursor_type();
// Shows (non-zero) or hides the MS-DOS function-key line through the console's escape sequence
// on the standard error stream.
void set_fkey_line(int shown);
// The VRAM planes for the resolution: 0xA000/0xA200, or 0xE000/0xE200 in high resolution.
void select_vram_segments();
// The display starts at the first cell.
void set_display_start();

// Back to the state before the console is taken over (for tests).
void reset_console_mode();
// Resets every console module's state: text screen, writers, window, console mode (for tests).
void reset_console();

}  // namespace rozu
