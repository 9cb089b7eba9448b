#include "src/atok/atok_modes.h"

#include "src/atok/atok_interface.h"
#include "src/atok/ems_patch.h"
#include "src/console/run_options.h"

namespace rozu {

namespace {

constexpr uint16_t ATOK_APPLY = 1;    // applies a change of settings
constexpr uint16_t ATOK_HOLD = 2;     // begins a change of settings
constexpr uint16_t ATOK_ITEM = 0x10;  // switches an item (key_code) on or off (value)
constexpr uint16_t ATOK_KEY_SOURCE = 0x480;
constexpr uint16_t ATOK_PASS_KEYS = 0x481;
constexpr uint16_t ATOK_CANDIDATES = 0x484;
constexpr uint16_t ITEM_COMPOSITION_WINDOW = 0x23;
constexpr uint16_t ITEM_GUIDE_LINE = 0x29;

struct AtokModesState {
  SavedAtokModes saved{};
};

AtokModesState state;

void call(uint16_t code) { call_atok8(code, atok_params_offset()); }

// The value word is both input and output, so it is written anew before the call.
void call_with(uint16_t code, uint16_t value) {
  set_atok_word(AtokParams::value, value);
  call(code);
}

// Passing 0xFFFF asks for the setting instead of changing it; the answer replaces it in the value
// word.
uint16_t read_setting(uint16_t code) {
  call_with(code, 0xFFFF);
  return atok_word(AtokParams::value);
}

// For this function the key_code word holds the item number.
void set_item(uint16_t item, uint16_t on) {
  set_atok_word(AtokParams::value, on);
  set_atok_word(AtokParams::key_code, item);
  call(ATOK_ITEM);
}

void set_settings(uint16_t input_mode, uint16_t conversion_mode, uint16_t learning,
                  uint16_t setting_7) {
  call_with(ATOK_INPUT_MODE, input_mode);
  call_with(ATOK_CONVERSION_MODE, conversion_mode);
  call_with(ATOK_LEARNING, learning);
  call_with(ATOK_SETTING_7, setting_7);
}

void set_run_settings() {
  const RunOptions& o = run_options();
  set_settings(static_cast<uint16_t>(o.input_mode), static_cast<uint16_t>(o.conversion_mode),
               static_cast<uint16_t>(o.learning), static_cast<uint16_t>(o.atok_setting_7));
}

}  // namespace

void setup_atok_modes() {
  SavedAtokModes& s = state.saved;
  // Read before the first apply call, and kept apart from the input mode read after it, because
  // restore_atok_modes uses it to decide on its last step.
  s.entry_input_mode = read_setting(ATOK_INPUT_MODE);
  call(ATOK_APPLY);
  s.saved_input_mode = read_setting(ATOK_INPUT_MODE);
  s.saved_conversion_mode = read_setting(ATOK_CONVERSION_MODE);
  s.saved_learning = read_setting(ATOK_LEARNING);
  s.saved_setting_7 = read_setting(ATOK_SETTING_7);
  call(ATOK_HOLD);
  set_item(ITEM_COMPOSITION_WINDOW, 0);
  set_item(ITEM_GUIDE_LINE, 0);
  call_with(ATOK_KEY_SOURCE, 3);
  call_with(ATOK_PASS_KEYS, 1);
  call_with(ATOK_CANDIDATES, 100);
  // The patch runs while the change is still held, before the run's modes are set and applied.
  patch_resident_data();
  set_run_settings();
  call(ATOK_APPLY);
}

void reapply_atok_modes() {
  call(ATOK_HOLD);
  set_run_settings();
  call(ATOK_APPLY);
}

void restore_atok_modes() {
  const SavedAtokModes& s = state.saved;
  call(ATOK_HOLD);
  call_with(ATOK_PASS_KEYS, 1);
  call_with(ATOK_KEY_SOURCE, 0);
  // The window, guide line and key source get fixed values here; just the four settings below come
  // from the saved copy.
  set_item(ITEM_COMPOSITION_WINDOW, 1);
  set_item(ITEM_GUIDE_LINE, 1);
  set_settings(s.saved_input_mode, s.saved_conversion_mode, s.saved_learning, s.saved_setting_7);
  // When the input mode was 0 on entry, the settings are sent back but no apply call follows.
  if (s.entry_input_mode != 0) call(ATOK_APPLY);
}

const SavedAtokModes& saved_atok_modes() { return state.saved; }

void reset_atok_modes() { state = AtokModesState{}; }

}  // namespace rozu
