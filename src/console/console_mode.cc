/*
 * Saves the MS-DOS line-mode, scroll-end and function-key bytes in `mode`, then passes the mode
 * changes at both start and end through set_crt_mode. console_init must run before
 * console_restore, which replays those saved values. The resolution found at the start decides the
 * VRAM segments, the request bits accepted and the meaning of the line-mode byte.
 */
#include "src/console/console_mode.h"

#include <cstdint>

#include "src/console/bios.h"
#include "src/console/byte_writer.h"
#include "src/console/platform.h"
#include "src/console/screen_writer.h"
#include "src/console/text_screen.h"
#include "src/console/window.h"

namespace rozu {

namespace {

constexpr uint8_t TWENTY_LINES = 0x01;
constexpr uint8_t THIRTY_ONE_LINES = 0x10;
constexpr uint16_t START_ATTRIBUTE = 0x00E1;  // white, shown; the colour-8 flag clear

constexpr char FKEY_LINE_SHOW[] = "\033[>1l";
constexpr char FKEY_LINE_HIDE[] = "\033[>1h";

struct ConsoleMode {
  uint8_t mode_flags = 0;
  int default_cursor_type = 2;
  int cursor_type = 0;
  uint8_t saved_fkey_shown = 0;
  uint8_t saved_line_mode = 0;
  uint8_t saved_scroll_end = 0;
};

ConsoleMode mode;

uint8_t dos_byte(uint16_t offset) { return work_byte(kDosWorkSegment, offset); }
void set_dos_byte(uint16_t offset, uint8_t value) { set_work_byte(kDosWorkSegment, offset, value); }

// The mode request that keeps the line count the saved line mode stands for.
int request_for_saved_line_mode() {
  // In high resolution a non-zero saved byte gives 0x10 (31 lines) and zero gives 0x00 (25 lines);
  // otherwise non-zero gives 0x00 (25 lines) and zero gives 0x01 (20 lines).
  if (high_resolution()) {
    return mode.saved_line_mode != 0 ? THIRTY_ONE_LINES : 0x00;
  }
  return mode.saved_line_mode != 0 ? 0x00 : TWENTY_LINES;
}

}  // namespace

void console_init() {
  // Set first, because select_vram_segments and the mode request below both branch on this flag.
  set_high_resolution((work_byte(kBiosWorkSegment, kBiosResolutionByte) & 0x80) == 0);
  mode.default_cursor_type = 2;
  select_vram_segments();
  set_display_start();
  set_cursor(2);
  home_screen_writer();
  set_current_attribute(START_ATTRIBUTE);
  // Read before set_crt_mode, which overwrites the line-mode and scroll-end bytes.
  mode.saved_fkey_shown = dos_byte(kDosFkeyShownByte);
  mode.saved_line_mode = dos_byte(kDosLineModeByte);
  mode.saved_scroll_end = dos_byte(kDosScrollEndByte);
  set_crt_mode(request_for_saved_line_mode());
}

void console_restore() {
  set_crt_mode(request_for_saved_line_mode());
  // Written after set_crt_mode, which would otherwise replace the saved line mode and scroll end
  // with values of its own.
  set_dos_byte(kDosFkeyShownByte, mode.saved_fkey_shown);
  set_dos_byte(kDosLineModeByte, mode.saved_line_mode);
  set_dos_byte(kDosScrollEndByte, mode.saved_scroll_end);
  if (mode.saved_fkey_shown != 0) {
    set_fkey_line(1);
  }
}

void set_crt_mode(int request) {
  bool high = high_resolution();
  // The mask drops the bit that the current resolution does not use: request 0x10 outside high
  // resolution becomes 0x00, giving 25 lines.
  mode.mode_flags = static_cast<uint8_t>(request & (high ? THIRTY_ONE_LINES : TWENTY_LINES));
  bios_set_text_mode(mode.mode_flags);
  if ((mode.mode_flags & THIRTY_ONE_LINES) != 0) {
    select_vram_segments();
    set_display_start();
    set_line_count(31);
  } else {
    set_line_count((mode.mode_flags & TWENTY_LINES) != 0 ? 20 : 25);
  }
  set_cursor(mode.default_cursor_type);
  if ((work_byte(kBiosWorkSegment, kBiosModeNoticeGate) & 0x80) != 0) {
    bios_mode_notice(0x00);
  }
  window_to_whole_screen();
  uint8_t line_mode = high ? ((mode.mode_flags & THIRTY_ONE_LINES) != 0 ? 1 : 0)
                           : ((mode.mode_flags & TWENTY_LINES) != 0 ? 0 : 1);
  set_dos_byte(kDosLineModeByte, line_mode);
  // Rows count from 0, so 25 lines end at row 24, or at row 23 when the function-key line takes
  // the last one.
  int scroll_end = line_count() - (dos_byte(kDosFkeyShownByte) != 0 ? 2 : 1);
  set_dos_byte(kDosScrollEndByte, static_cast<uint8_t>(scroll_end));
}

void set_cursor(int type) {
  mode.cursor_type = type & 3;
  bios_cursor_blink(static_cast<uint8_t>(type & 1));
  if ((type & 2) != 0) {
    bios_cursor_show();
  } else {
    bios_cursor_hide();
  }
}

int cursor_type() { return mode.cursor_type; }

void set_fkey_line(int shown) {
  const char* sequence = shown != 0 ? FKEY_LINE_SHOW : FKEY_LINE_HIDE;
  // Both sequences have the same length, so one sizeof serves either; the 1 leaves out the closing
  // zero.
  machine().stream_write(host::kStderr, sequence, sizeof FKEY_LINE_SHOW - 1);
}

void select_vram_segments() {
  if (high_resolution()) {
    set_plane_segments(kTextCharPlaneHigh, kTextAttrPlaneHigh);
  } else {
    set_plane_segments(kTextCharPlane, kTextAttrPlane);
  }
}

void set_display_start() { bios_display_start(0); }

void reset_console_mode() { mode = ConsoleMode{}; }

void reset_console() {
  reset_text_screen();
  reset_screen_writer();
  reset_window();
  reset_console_mode();
}

}  // namespace rozu
