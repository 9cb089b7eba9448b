/*
 * Passes key and buzzer requests straight to the BIOS and MS-DOS calls, and builds the beeps by
 * repeating buzzer calls, so the number of calls sets the duration.
 */
#include "src/console/keyboard.h"

#include "src/console/bios.h"

namespace rozu {

namespace {

// The patterns' lengths, in buzzer calls.
constexpr int SHORT_TONE = 200;
constexpr int DOUBLE_TONE = 150;
constexpr int DOUBLE_PAUSE = 2000;

void repeat(int times, void (*call)()) {
  for (int i = 0; i < times; ++i) {
    call();
  }
}

}  // namespace

void flush_key_buffer() { bios_keyboard_reset(); }
uint16_t read_key() { return bios_read_key(); }
int read_shift_state() { return bios_shift_state(); }
void buzzer_on() { bios_beeper_on(); }
void buzzer_off() { bios_beeper_off(); }

void beep_short() {
  repeat(SHORT_TONE, &buzzer_on);
  buzzer_off();
}

void beep_double() {
  repeat(DOUBLE_TONE, &buzzer_on);
  // The first call silences the buzzer; the other 1999 only take up time, forming the gap between
  // the tones.
  repeat(DOUBLE_PAUSE, &buzzer_off);
  repeat(DOUBLE_TONE, &buzzer_on);
  buzzer_off();
}

int poll_console_char() { return dos_poll_char(); }
int wait_console_char() { return dos_wait_char(); }

}  // namespace rozu
