#include "src/console/status_lines.h"

#include <cassert>
#include <cstring>

#include "src/console/bios.h"
#include "src/console/platform.h"
#include "src/console/screen_writer.h"
#include "src/console/text_screen.h"

namespace rozu {

namespace {

constexpr int kLongSetting = 16;
constexpr int kLabelField = 8;
constexpr int kLabelSets = 3;
constexpr int kKeysPerSet = 10;
// The first key number of each label set: F1, SHIFT+F1, CTRL+F1.
constexpr int kSetFirstKey[kLabelSets] = {1, 11, 42};
// The colour of each label set (the reverse bit is added when shown).
constexpr int kSetColour[kLabelSets] = {5, 6, 4};

constexpr int kIndicators = 5;
// "SHIFT", "CAPS", "カナ", "GRPH", "CTRL".
constexpr const char* kIndicatorNames[kIndicators] = {"SHIFT", "CAPS", "\x83J\x83i", "GRPH",
                                                      "CTRL"};
constexpr int kIndicatorColumn = 44;
constexpr int kIndicatorStep = 6;
constexpr int kInsertColumn = 74;
constexpr int kIndicatorOn = 0x25;
constexpr int kInsertOn = 0x27;
constexpr int kIndicatorOff = 0x07;
constexpr char kSixBlanks[] = "      ";
constexpr uint16_t kKeySettingBufferSize = 16;

struct StatusLinesState {
  int previous_shift = 0;
  uint8_t settings[kLabelSets * kKeysPerSet][kLongSetting] = {};
  char labels[kLabelSets][KEY_LABEL_LINE_SIZE] = {};
  uint16_t row_buffer[2 * kScreenColumns] = {};  // character words, then attribute words
};

StatusLinesState state;

// Column of function key k's label (k from 1).
int label_column(int k) { return k <= 5 ? 7 * k - 2 : 7 * k + 1; }

int shift_byte() { return work_byte(kBiosWorkSegment, kBiosShiftByte); }

// A transfer buffer in the data segment, taken for one call of the key-setting service.
uint16_t take_transfer_buffer() {
  uint16_t buffer = machine().near_alloc(kKeySettingBufferSize);
  assert(buffer != 0);
  return buffer;
}

}  // namespace

void read_key_setting_bytes(int key, uint8_t* bytes, int size) {
  assert(size > 0 && size <= kKeySettingBufferSize);
  uint16_t buffer = take_transfer_buffer();
  std::memset(bytes, 0, static_cast<size_t>(size));
  machine().write_block(machine().data_segment(), buffer, bytes, static_cast<size_t>(size));
  read_key_setting(static_cast<uint16_t>(key), buffer);
  machine().read_block(machine().data_segment(), buffer, bytes, static_cast<size_t>(size));
  machine().near_free(buffer);
}

void write_key_setting_bytes(int key, const uint8_t* bytes, int size) {
  assert(size > 0 && size <= kKeySettingBufferSize);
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
    show_key_labels(line_count() - 1, kSetColour[0], 1, state.labels[0]);
  }
}

int update_status_line(int flags) {
  int s = shift_byte();
  int changed = s ^ state.previous_shift;
  state.previous_shift = s;
  if (changed == 0) return 0;
  for (int i = 0; i < kIndicators; ++i) {
    int bit = 1 << i;
    if ((changed & bit) == 0) continue;
    int column = kIndicatorColumn + kIndicatorStep * i;
    if ((s & bit) != 0) {
      if ((flags & STATUS_KEY_LINE) != 0) {
        set_colour(kIndicatorOn);
        locate(column, line_count());
        put_string(kIndicatorNames[i]);
      }
      if ((flags & STATUS_LABEL_LINE) != 0 && (i == 0 || i == 4)) {
        int set = i == 0 ? 1 : 2;
        show_key_labels(line_count() - 1, kSetColour[set], 1, state.labels[set]);
      }
    } else {
      if ((flags & STATUS_KEY_LINE) != 0) {
        set_colour(kIndicatorOff);
        locate(column, line_count());
        put_string(kSixBlanks);
      }
      if ((flags & STATUS_LABEL_LINE) != 0) {
        show_key_labels(line_count() - 1, kSetColour[0], 1, state.labels[0]);
      }
    }
  }
  return 1;
}

void show_insert_mode(int on) {
  set_colour(on != 0 ? kInsertOn : kIndicatorOff);
  locate(kInsertColumn, line_count());
  put_string(on != 0 ? "INSERT" : kSixBlanks);
}

void save_screen_row(int row) {
  save_rect(1, row, kScreenColumns, row, state.row_buffer);
}

void restore_screen_row(int row) {
  restore_rect(1, row, kScreenColumns, row, state.row_buffer);
}

void load_key_labels() {
  for (int set = 0; set < kLabelSets; ++set) {
    for (int k = 0; k < kKeysPerSet; ++k) {
      read_key_setting_bytes(kSetFirstKey[set] + k, state.settings[set * kKeysPerSet + k],
                             kLongSetting);
    }
  }
  for (int set = 0; set < kLabelSets; ++set) {
    char* line = state.labels[set];
    std::memset(line, ' ', KEY_LABEL_LINE_SIZE - 1);
    line[KEY_LABEL_LINE_SIZE - 1] = '\0';
    for (int k = 0; k < kKeysPerSet; ++k) {
      const uint8_t* setting = state.settings[set * kKeysPerSet + k];
      for (int i = 0; i < kLabelField && setting[i] != 0; ++i) {
        line[k * kLabelField + i] = static_cast<char>(setting[i]);
      }
    }
  }
}

void show_key_labels(int row, int colour, int first, const char* line) {
  set_colour(colour | 0x20);
  int last = first + static_cast<int>(std::strlen(line)) / kLabelField - 1;
  for (int k = 1; k <= kKeysPerSet; ++k) {
    if (k < first || k > last) continue;
    printf_at(label_column(k), row, "%.6s", line + kLabelField * (k - first));
  }
}

const char* key_label_line(int set) {
  assert(set >= 1 && set <= kLabelSets);
  return state.labels[set - 1];
}

void reset_status_lines() { state = StatusLinesState{}; }

}  // namespace rozu
