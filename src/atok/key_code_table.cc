/*
 * Builds the table from byte values to key code words out of two constant lists. The character
 * keys are entered last, so they win over a run that names the same slot.
 */
#include "src/atok/key_code_table.h"

#include "src/atok/key_code_rows.h"

namespace rozu {

namespace {

struct KeyCodeTableState {
  std::array<uint16_t, 256> table{};
};

KeyCodeTableState state;

}  // namespace

void build_key_code_table() {
  state.table.fill(0);
  for (const KeySlotRun& run : KEY_SLOT_RUNS) {
    for (unsigned i = 0; i < run.count; ++i) {
      // The key code in the high byte rises by one per slot.
      state.table[run.first_slot + i] = static_cast<uint16_t>(run.first_code + i * 0x100);
    }
  }
  for (const CharacterKey& key : CHARACTER_KEYS) {
    for (uint8_t c : key.characters) {
      // A zero ends a list shorter than its array.
      if (c == 0) break;
      state.table[c] = static_cast<uint16_t>(key.key << 8 | c);
    }
  }
}

const std::array<uint16_t, 256>& key_code_table() { return state.table; }

void reset_key_code_table() { state = KeyCodeTableState{}; }

}  // namespace rozu
