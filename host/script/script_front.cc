#include "host/script/script_front.h"

#include <utility>

#include "host/machine/layout.h"
#include "host/machine/machine.h"

namespace rozu::host {

namespace {

// `key` typed while SHIFT is held: SHIFT joins its shift byte, and a key with a code of its own
// under SHIFT (XFER, NFER, HOME/CLR, f1-f10, vf1-vf5) takes that code, as the keyboard BIOS gives
// it; with CTRL in the stroke the CTRL code stays.
KeyEvent with_shift_held(KeyEvent key) {
  if ((key.shift & kCtrlBit) == 0) {
    for (const SpecialKeyRow& row : kSpecialKeyRows) {
      if (row.code == key.code && row.shift_code != 0) {
        key.code = row.shift_code;
        break;
      }
    }
  }
  key.shift = static_cast<uint8_t>(key.shift | kShiftBit);
  return key;
}

}  // namespace

ScriptFront::ScriptFront(std::vector<ScriptItem> items) : items_(std::move(items)) {}

void ScriptFront::apply_shift_tokens(Machine& machine) {
  while (next_ < items_.size() && items_[next_].kind != ScriptItem::Kind::kKey) {
    shift_held_ = items_[next_].kind == ScriptItem::Kind::kShiftDown;
    ++next_;
    uint8_t state = machine.memory().byte(layout::kBiosSegment, layout::kBiosShiftState);
    state = static_cast<uint8_t>(shift_held_ ? state | kShiftBit : state & ~kShiftBit);
    machine.memory().set_byte(layout::kBiosSegment, layout::kBiosShiftState, state);
  }
}

void ScriptFront::end_key_shift(Machine& machine) {
  key_read_ = false;
  if (!key_shift_shown_) return;
  key_shift_shown_ = false;
  machine.memory().set_byte(layout::kBiosSegment, layout::kBiosShiftState, state_under_key_);
}

bool ScriptFront::push_next_key(Machine& machine) {
  end_key_shift(machine);
  apply_shift_tokens(machine);
  if (next_ >= items_.size()) return false;
  KeyEvent key = items_[next_++].key;
  if (shift_held_) key = with_shift_held(key);
  machine.keyboard().push(key);
  key_read_ = true;
  key_shift_ = key.shift;
  calls_since_key_ = 0;
  return true;
}

bool ScriptFront::wait_for_key(Machine& machine, KeyWait /*why*/) { return push_next_key(machine); }

bool ScriptFront::poll_keys(Machine& machine) {
  if (!machine.keyboard().empty()) return true;
  return push_next_key(machine);
}

void ScriptFront::refresh_shift(Machine& machine) {
  // The read that follows the key read at once belongs to that key (the read's own service call
  // is counted already).
  bool paired = key_read_ && calls_since_key_ <= 1;
  end_key_shift(machine);
  apply_shift_tokens(machine);
  if (!paired) return;
  uint8_t state = machine.memory().byte(layout::kBiosSegment, layout::kBiosShiftState);
  state_under_key_ = state;
  key_shift_shown_ = true;
  machine.memory().set_byte(layout::kBiosSegment, layout::kBiosShiftState,
                            static_cast<uint8_t>(state | key_shift_));
}

void ScriptFront::tick(Machine& /*machine*/) {
  if (key_read_ && calls_since_key_ < 2) ++calls_since_key_;
}

std::string ScriptFront::keys_exhausted_message(KeyWait /*why*/) const {
  return "rozu: the key script ended while the program waited for a key";
}

bool BatchFront::wait_for_key(Machine& /*machine*/, KeyWait /*why*/) { return false; }

bool BatchFront::poll_keys(Machine& machine) { return !machine.keyboard().empty(); }

void BatchFront::refresh_shift(Machine& /*machine*/) {}

std::string BatchFront::keys_exhausted_message(KeyWait why) const {
  const char* what = "a key";
  switch (why) {
    case KeyWait::kBiosRead:
      what = "a key stroke (BIOS key read)";
      break;
    case KeyWait::kConsoleRead:
      what = "a console character (MS-DOS console read)";
      break;
    case KeyWait::kConsolePoll:
      what = "console input (MS-DOS console poll, as the line editor reads)";
      break;
  }
  return std::string("rozu: --batch gives no keys, but the program waited for ") + what;
}

}  // namespace rozu::host
