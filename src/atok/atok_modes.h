// ATOK8's settings for the run: saved at start-up, set from RunOptions, set again after every
// directive line, and given back at the end.
#pragma once

#include <cstdint>

namespace rozu {

// ATOK8's settings, each addressed by its function code.
inline constexpr uint16_t ATOK_INPUT_MODE = 3;       // 1 romaji, 2 kana
inline constexpr uint16_t ATOK_CONVERSION_MODE = 4;  // 0 multi-clause, 1 single, 2 automatic
inline constexpr uint16_t ATOK_LEARNING = 6;         // 1 on, 0 off
inline constexpr uint16_t ATOK_SETTING_7 = 7;        // set to 1 for the run

// What ATOK8 held before the run.
struct SavedAtokModes {
  uint16_t entry_input_mode;  // setting 3 as read before anything else
  uint16_t saved_input_mode;
  uint16_t saved_conversion_mode;
  uint16_t saved_learning;
  uint16_t saved_setting_7;
};

// Saves ATOK8's settings, switches off its own composition window and guide line, makes it take
// key strokes from the program, runs the resident-data patch and sets the run's modes.
void setup_atok_modes();
// Sets the run's modes again from RunOptions (after a directive line).
void reapply_atok_modes();
// Gives ATOK8 back the settings saved by setup_atok_modes.
void restore_atok_modes();

const SavedAtokModes& saved_atok_modes();
void reset_atok_modes();

}  // namespace rozu
