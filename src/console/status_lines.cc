/*
 * Draws the shift-key indicators, the insert-mode mark and the function-key labels on the bottom
 * two rows during an edit. status_lines_begin comes first, saving the bottom row and loading the
 * labels when asked for; update_status_line is then polled and redraws what changed, and
 * restore_screen_row puts the bottom row back. They share one static state, so it serves one edit
 * at a time.
 */
#include "src/console/status_lines.h"

#include <cassert>
#include <cstring>

#include "src/console/bios.h"
#include "src/console/platform.h"
#include "src/console/screen_writer.h"
#include "src/console/text_screen.h"

namespace rozu {

namespace {

constexpr int LONG_SETTING = 16;
constexpr int LABEL_FIELD = 8;
constexpr int LABEL_SETS = 3;
constexpr int KEYS_PER_SET = 10;
// The first key number of each label set: F1, SHIFT+F1, CTRL+F1.
constexpr int SET_FIRST_KEY[LABEL_SETS] = {1, 11, 42};
// The colour of each label set (the reverse bit is added when shown).
constexpr int SET_COLOUR[LABEL_SETS] = {5, 6, 4};

constexpr int INDICATORS = 5;
// "SHIFT", "CAPS", "カナ", "GRPH", "CTRL".
constexpr const char* INDICATOR_NAMES[INDICATORS] = {"SHIFT", "CAPS", "\x83J\x83i", "GRPH", "CTRL"};
constexpr int INDICATOR_COLUMN = 44;
// Slots of six columns: SHIFT at 44, CAPS at 50, CTRL at 68, so the last ends at 73, just before
// INSERT at 74.
constexpr int INDICATOR_STEP = 6;
constexpr int INSERT_COLUMN = 74;
constexpr int INDICATOR_ON = 0x25;
constexpr int INSERT_ON = 0x27;
constexpr int INDICATOR_OFF = 0x07;
constexpr char SIX_BLANKS[] = "      ";
constexpr uint16_t KEY_SETTING_BUFFER_SIZE = 16;

struct StatusLinesState {
  int previous_shift = 0;
  uint8_t settings[LABEL_SETS * KEYS_PER_SET][LONG_SETTING] = {};
  char labels[LABEL_SETS][KEY_LABEL_LINE_SIZE] = {};
  uint16_t row_buffer[2 * kScreenColumns] = {};  // character words, then attribute words
};

StatusLinesState state;

// Column of function key k's label (k from 1).
int label_column(int k) { return k <= 5 ? 7 * k - 2 : 7 * k + 1; }

int shift_byte() { return work_byte(kBiosWorkSegment, kBiosShiftByte); }

// A transfer buffer in the data segment, taken for one call of the key-setting service.
uint16_t take_transfer_buffer() {
  // Offset 0 counts as a failed allocation. The caller must hand the buffer to near_free.
  uint16_t buffer = machine().near_alloc(KEY_SETTING_BUFFER_SIZE);
  assert(buffer != 0);
  return buffer;
}

}  // namespace

void read_key_setting_bytes(int key, uint8_t* bytes, int size) {
  assert(size > 0 && size <= KEY_SETTING_BUFFER_SIZE);
  uint16_t buffer = take_transfer_buffer();
  // Zeros go into the transfer buffer before the service runs, so bytes it leaves alone come back
  // as zero, not as whatever the buffer held.
  std::memset(bytes, 0, static_cast<size_t>(size));
  machine().write_block(machine().data_segment(), buffer, bytes, static_cast<size_t>(size));
  read_key_setting(static_cast<uint16_t>(key), buffer);
  machine().read_block(machine().data_segment(), buffer, bytes, static_cast<size_t>(size));
  machine().near_free(buffer);
}

void write_key_setting_bytes(int key, const uint8_t* bytes, int size) {
  assert(size > 0 && size <= KEY_SETTING_BUFFER_SIZE);
  uint16_t buffer = take_transfer_buffer();
  machine().write_block(machine().data_segment(), buffer, bytes, static_cast<size_t>(size));
  write_key_setting(static_cast<uint16_t>(key), buffer);
  machine().near_free(buffer);
}

void status_lines_begin(int flags) {
  if (flags == 0) return;
  if ((flags & STATUS_KEY_LINE) != 0) state.previous_shift = 0;
  // Saved for any non-zero flags: the INSERT indicator and the restore at the end of the edit
  // touch the bottom row whichever lines are on.
  save_screen_row(line_count());
  if ((flags & STATUS_LABEL_LINE) != 0) {
    load_key_labels();
    show_key_labels(line_count() - 1, SET_COLOUR[0], 1, state.labels[0]);
  }
}

int update_status_line(int flags) {
  int s = shift_byte();
  // Set bits are the keys that went down or up since the last call: 0x01 before and 0x11 now gives
  // 0x10, so only CTRL at i = 4 is redrawn.
  int changed = s ^ state.previous_shift;
  state.previous_shift = s;
  if (changed == 0) return 0;
  for (int i = 0; i < INDICATORS; ++i) {
    int bit = 1 << i;
    if ((changed & bit) == 0) continue;
    int column = INDICATOR_COLUMN + INDICATOR_STEP * i;
    if ((s & bit) != 0) {
      if ((flags & STATUS_KEY_LINE) != 0) {
        set_colour(INDICATOR_ON);
        locate(column, line_count());
        put_string(INDICATOR_NAMES[i]);
      }
      // Only SHIFT and CTRL have label sets of their own. When both go down between two calls,
      // CTRL is drawn later and its labels stay.
      if ((flags & STATUS_LABEL_LINE) != 0 && (i == 0 || i == 4)) {
        int set = i == 0 ? 1 : 2;
        show_key_labels(line_count() - 1, SET_COLOUR[set], 1, state.labels[set]);
      }
    } else {
      if ((flags & STATUS_KEY_LINE) != 0) {
        set_colour(INDICATOR_OFF);
        locate(column, line_count());
        put_string(SIX_BLANKS);
      }
      if ((flags & STATUS_LABEL_LINE) != 0) {
        show_key_labels(line_count() - 1, SET_COLOUR[0], 1, state.labels[0]);
      }
    }
  }
  // The screen cursor may have moved; on 1 the line editor places it again.
  return 1;
}

void show_insert_mode(int on) {
  set_colour(on != 0 ? INSERT_ON : INDICATOR_OFF);
  locate(INSERT_COLUMN, line_count());
  put_string(on != 0 ? "INSERT" : SIX_BLANKS);
}

// There is one row buffer, so a second save overwrites the first.
void save_screen_row(int row) { save_rect(1, row, kScreenColumns, row, state.row_buffer); }

void restore_screen_row(int row) { restore_rect(1, row, kScreenColumns, row, state.row_buffer); }

void load_key_labels() {
  for (int set = 0; set < LABEL_SETS; ++set) {
    for (int k = 0; k < KEYS_PER_SET; ++k) {
      read_key_setting_bytes(SET_FIRST_KEY[set] + k, state.settings[set * KEYS_PER_SET + k],
                             LONG_SETTING);
    }
  }
  for (int set = 0; set < LABEL_SETS; ++set) {
    char* line = state.labels[set];
    std::memset(line, ' ', KEY_LABEL_LINE_SIZE - 1);
    line[KEY_LABEL_LINE_SIZE - 1] = '\0';
    for (int k = 0; k < KEYS_PER_SET; ++k) {
      const uint8_t* setting = state.settings[set * KEYS_PER_SET + k];
      // A zero byte or the end of the field ends a label, and the rest stays blank. No zero is
      // copied, so strlen in show_key_labels sees the full line.
      for (int i = 0; i < LABEL_FIELD && setting[i] != 0; ++i) {
        line[k * LABEL_FIELD + i] = static_cast<char>(setting[i]);
      }
    }
  }
}

void show_key_labels(int row, int colour, int first, const char* line) {
  set_colour(colour | 0x20);
  // Only whole fields count: 24 bytes with first = 3 give last = 5, and other keys are skipped.
  int last = first + static_cast<int>(std::strlen(line)) / LABEL_FIELD - 1;
  for (int k = 1; k <= KEYS_PER_SET; ++k) {
    if (k < first || k > last) continue;
    // Labels start at least seven columns apart, so six of the eight bytes are shown and a column
    // stays free.
    printf_at(label_column(k), row, "%.6s", line + LABEL_FIELD * (k - first));
  }
}

const char* key_label_line(int set) {
  assert(set >= 1 && set <= LABEL_SETS);
  return state.labels[set - 1];
}

void reset_status_lines() { state = StatusLinesState{}; }

}  // namespace rozu
