// The PC-9801 platform calls of the console: BIOS INT 18h, the MS-DOS console calls of INT 21h,
// the key-setting service INT DCh, and the places of the BIOS and MS-DOS work areas and of the
// text VRAM. Nothing else in the program issues these calls; the console's own operations are
// built on them.
#pragma once

#include <cstdint>

namespace rozu {

// BIOS work area, segment 0x0000 (read only).
inline constexpr uint16_t kBiosWorkSegment = 0x0000;
inline constexpr uint16_t kBiosModeNoticeGate =
    0x0458;                                         // bit 7 set: INT 18h AH=2Ah after a mode set
inline constexpr uint16_t kBiosShiftByte = 0x053A;  // SHIFT 01, CAPS 02, kana 04, GRPH 08, CTRL 10
inline constexpr uint16_t kBiosResolutionByte = 0x053C;  // bit 7 clear: high resolution

// MS-DOS work area, segment 0x0060.
inline constexpr uint16_t kDosWorkSegment = 0x0060;
inline constexpr uint16_t kDosCursorRowByte = 0x0110;     // console cursor row, from 0
inline constexpr uint16_t kDosFkeyShownByte = 0x0111;     // non-zero: function-key line shown
inline constexpr uint16_t kDosScrollEndByte = 0x0112;     // last row of the console scroll area
inline constexpr uint16_t kDosLineModeByte = 0x0113;      // 1: 25 lines (31 in high resolution)
inline constexpr uint16_t kDosCursorColumnByte = 0x011C;  // console cursor column, from 0

// Text VRAM planes.
inline constexpr uint16_t kTextCharPlane = 0xA000;
inline constexpr uint16_t kTextAttrPlane = 0xA200;
inline constexpr uint16_t kTextCharPlaneHigh = 0xE000;
inline constexpr uint16_t kTextAttrPlaneHigh = 0xE200;

// Byte of a work area.
uint8_t work_byte(uint16_t segment, uint16_t offset);
void set_work_byte(uint16_t segment, uint16_t offset, uint8_t value);

// --- BIOS INT 18h.
uint16_t bios_read_key();              // AH=00h: waits for a key; the key code (AX)
uint8_t bios_shift_state();            // AH=02h: the shift byte (AL)
void bios_keyboard_reset();            // AH=03h: typed-ahead keys are dropped
void bios_set_text_mode(uint8_t al);   // AH=0Ah: 0x01 20 lines, 0x10 31 lines, 0x00 25 lines
void bios_display_start(uint16_t dx);  // AH=0Eh: display starts at cell offset DX
void bios_cursor_blink(uint8_t al);    // AH=10h: 0 blinking, 1 steady
void bios_cursor_show();               // AH=11h
void bios_cursor_hide();               // AH=12h
void bios_cursor_move(uint16_t dx);    // AH=13h: DX = (row * 80 + column) * 2, both from 0
void bios_beeper_on();                 // AH=17h
void bios_beeper_off();                // AH=18h
void bios_mode_notice(uint8_t al);     // AH=2Ah, issued after a mode set

// --- MS-DOS INT 21h console calls.
void dos_bell();          // AH=06h DL=07h: the bell
uint8_t dos_poll_char();  // AH=06h DL=FFh: a waiting console byte, or 0 when none
uint8_t dos_wait_char();  // AH=07h: a console byte, waiting, without echo

// --- MS-DOS INT DCh key settings. `buffer` is an offset in the program's data segment (DS:DX);
// keys 21 to 28 take 6 bytes, keys 1 to 20 and 42 to 51 take 16.
void read_key_setting(uint16_t key, uint16_t buffer);   // CL=0Ch
void write_key_setting(uint16_t key, uint16_t buffer);  // CL=0Dh

}  // namespace rozu
