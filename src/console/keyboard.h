// The console's keyboard and buzzer: key codes and the shift state from the keyboard BIOS,
// characters from the MS-DOS console, and the two beep patterns.
#pragma once

#include <cstdint>

namespace rozu {

// Drops every key typed ahead.
void flush_key_buffer();
// Waits for a key; its key code (high byte key code, low byte character code).
uint16_t read_key();
// The shift byte: SHIFT 0x01, CAPS 0x02, kana 0x04, GRPH 0x08, CTRL 0x10.
int read_shift_state();
void buzzer_on();
void buzzer_off();
// One short tone.
void beep_short();
// Two short tones with a pause between them.
void beep_double();
// A console character if one is waiting, else 0; never waits.
int poll_console_char();
// Waits for a console character; no echo.
int wait_console_char();

}  // namespace rozu
