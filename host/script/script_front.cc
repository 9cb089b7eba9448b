#include "host/script/script_front.h"

#include <utility>

#include "host/machine/layout.h"
#include "host/machine/machine.h"

namespace rozu::host {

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

bool ScriptFront::push_next_key(Machine& machine) {
  apply_shift_tokens(machine);
  if (next_ >= items_.size()) return false;
  KeyEvent key = items_[next_++].key;
  if (shift_held_) key.shift = static_cast<uint8_t>(key.shift | kShiftBit);
  machine.keyboard().push(key);
  return true;
}

bool ScriptFront::wait_for_key(Machine& machine, KeyWait /*why*/) {
  return push_next_key(machine);
}

bool ScriptFront::poll_keys(Machine& machine) {
  if (!machine.keyboard().empty()) return true;
  return push_next_key(machine);
}

void ScriptFront::refresh_shift(Machine& machine) { apply_shift_tokens(machine); }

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
