// A front for machine tests: hands out a fixed list of key events, one per wait or poll, and
// records the beeper.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/machine/front.h"
#include "host/machine/machine.h"

namespace rozu::host {

class FakeFront : public Front {
 public:
  explicit FakeFront(std::vector<KeyEvent> keys = {}) : keys_(keys.begin(), keys.end()) {}

  bool wait_for_key(Machine& machine, KeyWait why) override {
    waits.push_back(why);
    return deliver(machine);
  }
  bool poll_keys(Machine& machine) override {
    ++polls;
    return deliver(machine);
  }
  void refresh_shift(Machine&) override {}
  void beeper(Machine&, bool on) override { beeps.push_back(on); }
  std::string keys_exhausted_message(KeyWait) const override { return "no more keys"; }

  std::vector<KeyWait> waits;
  int polls = 0;
  std::vector<bool> beeps;

 private:
  bool deliver(Machine& machine) {
    if (keys_.empty()) return false;
    machine.keyboard().push(keys_.front());
    keys_.pop_front();
    return true;
  }
  std::deque<KeyEvent> keys_;
};

// A console that keeps what it is given, by fd.
class CapturingConsole : public ConsoleSink {
 public:
  void write(int fd, const char* bytes, size_t n) override {
    (fd == 2 ? err : out).append(bytes, n);
  }
  std::string out;
  std::string err;
};

}  // namespace rozu::host
