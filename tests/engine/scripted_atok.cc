/*
 * Plants a fake input method in the emulated machine and answers its calls from a queue. The
 * constructor sets the vector, signature and entry point; each far call to that entry then lands
 * in call, which records the request and writes the answer into the caller's parameter block.
 * Texts live in the fake's own segment, and the block receives far pointers to them.
 */
#include "tests/engine/scripted_atok.h"

#include "src/atok/atok_interface.h"

namespace rozu::engine_test {

namespace {
using P = AtokParams;

// Where the fake keeps its texts in its segment.
constexpr uint16_t kCommitAt = 0x1000;
constexpr uint16_t kCompositionAt = 0x2000;
constexpr uint16_t kCompositionAttrsAt = 0x3000;
constexpr uint16_t kGuideAt = 0x4000;
// Leaves 0x100 bytes for the guide text; a longer one would have its tail overwritten by the
// attributes.
constexpr uint16_t kGuideAttrsAt = 0x4100;
}  // namespace

ScriptedAtok::ScriptedAtok(host::Machine& machine) {
  machine.set_vector(0x6F, kSegment, 0);
  machine.memory().write(kSegment, 0x50, "ATOK8", 5);
  // The handler captures this, so the object must stay at its address for as long as calls can
  // arrive.
  machine.set_far_handler(kSegment, 0x20, [this](host::Machine& m, host::Regs& r) { call(m, r); });
}

void ScriptedAtok::set_guide(const std::string& text, const std::string& attrs) {
  guide_ = text;
  guide_attrs_ = attrs;
}

void ScriptedAtok::call(host::Machine& m, host::Regs& r) {
  uint16_t ds = r.es;
  uint16_t block = r.bx;
  auto word = [&](uint16_t off) { return m.memory().word(ds, static_cast<uint16_t>(block + off)); };
  auto set = [&](uint16_t off, uint16_t v) {
    m.memory().set_word(ds, static_cast<uint16_t>(block + off), v);
  };
  // Stores a far pointer, offset word first and segment word two bytes on.
  auto far = [&](uint16_t off, uint16_t at) {
    set(off, at);
    set(static_cast<uint16_t>(off + 2), kSegment);
  };
  auto put = [&](uint16_t at, const std::string& bytes) {
    m.memory().write(kSegment, at, bytes.data(), bytes.size());
  };
  codes_.push_back(r.ax);
  put(kGuideAt, guide_);
  put(kGuideAttrsAt, guide_attrs_);
  set(P::guide_length, static_cast<uint16_t>(guide_.size()));
  far(P::guide_text, kGuideAt);
  far(P::guide_attrs, kGuideAttrsAt);
  // Other functions get only the guide line and use up no scripted answer.
  if (r.ax != 0x150) return;
  // Read before the answer is stored, since key_extra also carries the passed key back.
  sent_.push_back({word(P::key_code), word(P::key_extra)});
  ScriptedAnswer a;
  if (!answers_.empty()) {
    a = answers_.front();
    answers_.pop_front();
  }
  set(P::value, a.status);
  set(P::key_extra, a.passed);
  put(kCommitAt, a.commit);
  set(P::commit_length, static_cast<uint16_t>(a.commit.size()));
  far(P::commit_text, kCommitAt);
  std::string attrs = a.composition_attrs;
  // Pads only what is missing: three composition bytes with one attribute gain two of 0x08.
  if (attrs.size() < a.composition.size()) attrs.resize(a.composition.size(), '\x08');
  put(kCompositionAt, a.composition);
  put(kCompositionAttrsAt, attrs);
  set(P::composition_length, static_cast<uint16_t>(a.composition.size()));
  far(P::composition_text, kCompositionAt);
  far(P::composition_attrs, kCompositionAttrsAt);
  set(P::status_flags, a.status_flags);
}

}  // namespace rozu::engine_test
