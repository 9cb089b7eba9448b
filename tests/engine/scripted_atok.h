// A scripted stand-in for the resident input method, for tests of the conversion engine: every
// key call takes the next scripted answer and records the key it was given.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/machine/machine.h"

namespace rozu::engine_test {

struct ScriptedAnswer {
  uint16_t status = 0;            // value after the key call
  uint16_t passed = 0;            // key_extra (the key passed back)
  std::string commit;             // Shift_JIS bytes, reported when status is 2
  std::string composition;        // Shift_JIS bytes
  std::string composition_attrs;  // one attribute byte per byte (defaults to 0x08s)
  uint16_t status_flags = 0;

  ScriptedAnswer& with_status(uint16_t v) {
    status = v;
    return *this;
  }
  ScriptedAnswer& with_passed(uint16_t v) {
    passed = v;
    return *this;
  }
  ScriptedAnswer& with_commit(std::string v) {
    commit = std::move(v);
    return *this;
  }
  ScriptedAnswer& with_composition(std::string v) {
    composition = std::move(v);
    return *this;
  }
  ScriptedAnswer& with_composition_attrs(std::string v) {
    composition_attrs = std::move(v);
    return *this;
  }
  ScriptedAnswer& with_status_flags(uint16_t v) {
    status_flags = v;
    return *this;
  }
};

struct SentKey {
  uint16_t code;
  uint16_t shift;
  friend bool operator==(const SentKey&, const SentKey&) = default;
};

class ScriptedAtok {
 public:
  static constexpr uint16_t kSegment = 0x0900;

  // Makes the fake resident on `machine` (vector 0x6F, "ATOK8", entry in the far-call table).
  explicit ScriptedAtok(host::Machine& machine);

  // Answers to the next key calls, in order; a call without a scripted answer gets status 0.
  void answer(ScriptedAnswer a) { answers_.push_back(std::move(a)); }
  const std::vector<SentKey>& sent() const { return sent_; }
  // Function codes of every call, in order (0x150 included).
  const std::vector<uint16_t>& codes() const { return codes_; }
  // Sets the guide line reported by every following call.
  void set_guide(const std::string& text, const std::string& attrs);

 private:
  void call(host::Machine& m, host::Regs& r);

  std::deque<ScriptedAnswer> answers_;
  std::vector<SentKey> sent_;
  std::vector<uint16_t> codes_;
  std::string guide_;
  std::string guide_attrs_;
};

}  // namespace rozu::engine_test
