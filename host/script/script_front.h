// Fronts without a terminal: the script front (--keys) plays a key script, the batch front
// (--batch) has no keys at all. Neither draws anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/machine/front.h"
#include "host/script/key_script.h"

namespace rozu::host {

// Plays a key script. Keys count as already typed, but reach the keyboard queue only when the
// program asks for one, so that a keyboard reset does not drop them. {SHIFT-DOWN} and {SHIFT-UP}
// take effect when the reader reaches them: at a read of the shift state, and before a key is
// taken. While SHIFT is held it is part of every key's shift byte as well, and the keys with codes
// of their own under SHIFT take them ({SHIFT-DOWN}{HOME}{SHIFT-UP} is {S-HOME}).
//
// As on a real keyboard, a key's shift byte is the shift state while that key is handled: the
// shift-state read that follows a key read at once (the next service call, as the dialogue reads
// a key and then the shift state it passes to the input method) reports the key's shift byte
// ({S-LEFT}, a capital, or any key while SHIFT was held), and 0000:053A keeps it until the next
// key read or the next shift-state read. Any other shift-state read reports the held state alone,
// so a shifted key typed before an automatic-commit run does not count as SHIFT held during it.
class ScriptFront : public Front {
 public:
  explicit ScriptFront(std::vector<ScriptItem> items);

  bool wait_for_key(Machine& machine, KeyWait why) override;
  bool poll_keys(Machine& machine) override;
  void refresh_shift(Machine& machine) override;
  void tick(Machine& machine) override;
  std::string keys_exhausted_message(KeyWait why) const override;

  // Script items not yet reached.
  size_t remaining() const { return items_.size() - next_; }

 private:
  // Applies the shift tokens at the head of the script to 0000:053A.
  void apply_shift_tokens(Machine& machine);
  // Pushes the next key of the script; false when the script has ended.
  bool push_next_key(Machine& machine);
  // Puts back in 0000:053A the state that a key's shift byte stood in for.
  void end_key_shift(Machine& machine);

  std::vector<ScriptItem> items_;
  size_t next_ = 0;
  bool shift_held_ = false;
  bool key_read_ = false;         // a key was read and its shift-state read has not come yet
  uint8_t key_shift_ = 0;         // that key's shift byte
  uint32_t calls_since_key_ = 0;  // service calls since that key was read
  bool key_shift_shown_ = false;  // 0000:053A holds the key's shift byte...
  uint8_t state_under_key_ = 0;   // ...in place of this state
};

// No keys: every wait for one ends the run, with a message naming what the program waited for.
class BatchFront : public Front {
 public:
  bool wait_for_key(Machine& machine, KeyWait why) override;
  bool poll_keys(Machine& machine) override;
  void refresh_shift(Machine& machine) override;
  std::string keys_exhausted_message(KeyWait why) const override;
};

}  // namespace rozu::host
