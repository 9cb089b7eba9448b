// Fronts without a terminal: the script front (--keys) plays a key script, the batch front
// (--batch) has no keys at all. Neither draws anything.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/machine/front.h"
#include "host/script/key_script.h"

namespace rozu::host {

// Plays a key script. Keys count as already typed, but reach the keyboard queue only when the
// program asks for one, so that a keyboard reset does not drop them. {SHIFT-DOWN} and {SHIFT-UP}
// take effect when the reader reaches them: at a read of the shift state, and before a key is
// taken. While SHIFT is held it is part of every key's shift byte as well.
class ScriptFront : public Front {
 public:
  explicit ScriptFront(std::vector<ScriptItem> items);

  bool wait_for_key(Machine& machine, KeyWait why) override;
  bool poll_keys(Machine& machine) override;
  void refresh_shift(Machine& machine) override;
  std::string keys_exhausted_message(KeyWait why) const override;

  // Script items not yet reached.
  size_t remaining() const { return items_.size() - next_; }

 private:
  // Applies the shift tokens at the head of the script to 0000:053A.
  void apply_shift_tokens(Machine& machine);
  // Pushes the next key of the script; false when the script has ended.
  bool push_next_key(Machine& machine);

  std::vector<ScriptItem> items_;
  size_t next_ = 0;
  bool shift_held_ = false;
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
