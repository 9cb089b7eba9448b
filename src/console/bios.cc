/*
 * Wraps the PC-98 BIOS, DOS and key-setting interrupts in small functions. Each call fills a fresh
 * register set, raises the interrupt on the emulated machine and takes any result from the
 * registers it leaves. No state is kept here between calls.
 */
#include "src/console/bios.h"

#include "src/console/platform.h"

namespace rozu {

namespace {

constexpr uint8_t BIOS_VECTOR = 0x18;
constexpr uint8_t DOS_VECTOR = 0x21;
constexpr uint8_t KEY_SETTING_VECTOR = 0xDC;

host::Regs with_ah(uint8_t ah) {
  host::Regs r;
  r.set_ah(ah);
  return r;
}

// Returns the registers as they stand after the interrupt, so callers can pick AX or AL as the
// result.
host::Regs bios(uint8_t ah) {
  host::Regs r = with_ah(ah);
  machine().interrupt(BIOS_VECTOR, r);
  return r;
}

host::Regs bios(uint8_t ah, uint8_t al) {
  host::Regs r = with_ah(ah);
  r.set_al(al);
  machine().interrupt(BIOS_VECTOR, r);
  return r;
}

host::Regs bios_dx(uint8_t ah, uint16_t dx) {
  host::Regs r = with_ah(ah);
  r.dx = dx;
  machine().interrupt(BIOS_VECTOR, r);
  return r;
}

// CL selects reading (0x0C) or writing (0x0D), AX names the key, and DS:DX points to the buffer,
// so the buffer must lie in the program's data segment.
void key_setting(uint8_t cl, uint16_t key, uint16_t buffer) {
  host::Regs r;
  r.ax = key;
  r.set_cl(cl);
  r.ds = machine().data_segment();
  r.dx = buffer;
  machine().interrupt(KEY_SETTING_VECTOR, r);
}

}  // namespace

uint8_t work_byte(uint16_t segment, uint16_t offset) { return machine().peek(segment, offset); }

void set_work_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  machine().poke(segment, offset, value);
}

uint16_t bios_read_key() { return bios(0x00).ax; }
uint8_t bios_shift_state() { return bios(0x02).al(); }
void bios_keyboard_reset() { bios(0x03); }
void bios_set_text_mode(uint8_t al) { bios(0x0A, al); }
void bios_display_start(uint16_t dx) { bios_dx(0x0E, dx); }
void bios_cursor_blink(uint8_t al) { bios(0x10, al); }
void bios_cursor_show() { bios(0x11); }
void bios_cursor_hide() { bios(0x12); }
void bios_cursor_move(uint16_t dx) { bios_dx(0x13, dx); }
void bios_beeper_on() { bios(0x17); }
void bios_beeper_off() { bios(0x18); }
void bios_mode_notice(uint8_t al) { bios(0x2A, al); }

// DOS function 06h writes the character in DL; 07h is the bell character.
void dos_bell() {
  host::Regs r = with_ah(0x06);
  r.set_dl(0x07);
  machine().interrupt(DOS_VECTOR, r);
}

uint8_t dos_poll_char() {
  host::Regs r = with_ah(0x06);
  // With DL = 0xFF the same function reads instead of writing. It does not wait, and AL is 0 when
  // no character is ready.
  r.set_dl(0xFF);
  machine().interrupt(DOS_VECTOR, r);
  return r.al();
}

uint8_t dos_wait_char() {
  // Function 07h waits for a character and does not echo it.
  host::Regs r = with_ah(0x07);
  machine().interrupt(DOS_VECTOR, r);
  return r.al();
}

void read_key_setting(uint16_t key, uint16_t buffer) { key_setting(0x0C, key, buffer); }
void write_key_setting(uint16_t key, uint16_t buffer) { key_setting(0x0D, key, buffer); }

}  // namespace rozu
