// The keyboard queue: key events as the PC-9801 keyboard BIOS delivers them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace rozu::host {

struct KeyEvent {
  uint16_t code = 0;  // high byte key code, low byte character code
  uint8_t shift =
      0;  // shift byte at the time of the stroke (SHIFT 01, CAPS 02, kana 04, GRPH 08, CTRL 10)
  // A two-byte Shift_JIS character typed as one stroke (by an input method of the front): the lead
  // byte is the low byte of `code` (high byte 0) and this is the second byte. A console read gives
  // both bytes in order; a BIOS read gives `code` only. 0 for every other key.
  uint8_t trail = 0;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class Keyboard {
 public:
  void push(KeyEvent event) { queue_.push_back(event); }
  std::optional<KeyEvent> pop() {
    if (queue_.empty()) return std::nullopt;
    KeyEvent e = queue_.front();
    queue_.pop_front();
    return e;
  }
  bool empty() const { return queue_.empty(); }
  void clear() { queue_.clear(); }
  size_t size() const { return queue_.size(); }

  // Bytes of a console read that are still to be delivered (a special key's setting, the second
  // byte of a two-byte character).
  std::deque<uint8_t>& pending_console_bytes() { return console_bytes_; }

 private:
  std::deque<KeyEvent> queue_;
  std::deque<uint8_t> console_bytes_;
};

}  // namespace rozu::host
