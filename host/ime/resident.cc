// The resident input method on the machine: the far-call entry and its function codes, the
// parameter block's fields, and the texts kept in the input method's own segment.
#include "host/ime/resident.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "host/conversion/learning.h"
#include "host/ime/guide.h"
#include "host/ime/param_block.h"
#include "host/ime/session.h"
#include "host/machine/layout.h"
#include "host/machine/machine.h"

namespace rozu::host {
namespace {

using namespace param_block;

// status_flags bits.
constexpr uint16_t kFlagComposition = 0x100;
constexpr uint16_t kFlagListFirst = 0x80;
constexpr uint16_t kFlagList = 0x02;
constexpr uint16_t kFlagMode = 0x01;

// Places in our segment.
constexpr uint16_t kEntry = 0x0020;
constexpr uint16_t kSignature = 0x0050;
constexpr uint16_t kCommitArea = 0x1000;
constexpr uint16_t kCompositionArea = 0x2000;
constexpr uint16_t kCompositionAttrArea = 0x3000;
constexpr uint16_t kGuideArea = 0x4000;
constexpr uint16_t kGuideAttrArea = 0x4100;
constexpr size_t kAreaSize = 0x1000;

constexpr uint16_t kContextWord = 0x0001;

// How many characters `a` and `b` begin with in common; compared a block at a time first, as
// the texts of one key and the next mostly agree.
size_t common_prefix(std::u32string_view a, std::u32string_view b) {
  constexpr size_t kBlock = 8;
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i + kBlock <= n &&
         std::memcmp(a.data() + i, b.data() + i, kBlock * sizeof(char32_t)) == 0) {
    i += kBlock;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

class Resident : public ResidentIme {
 public:
  Resident(Machine& machine, std::unique_ptr<Converter> engine, std::string learn_path,
           CommitWatch* review)
      : machine_(machine),
        engine_(std::move(engine)),
        store_(std::move(learn_path)),
        converter_(*engine_, store_),
        session_(converter_, settings_),
        review_(review) {
    session_.set_reviewing(review_ != nullptr);
  }

  void save_learning() override { store_.save(); }

  void install() {
    Memory& memory = machine_.memory();
    memory.write(layout::kImeSegment, kSignature, "ATOK8", 5);
    machine_.set_vector(0x6F, layout::kImeSegment, 0);
    machine_.set_far_handler(layout::kImeSegment, kEntry,
                             [this](Machine&, Regs& regs) { call(regs); });
  }

 private:
  uint16_t field(const Regs& r, uint16_t at) const {
    return machine_.memory().word(r.es, static_cast<uint16_t>(r.bx + at));
  }
  void set_field(const Regs& r, uint16_t at, uint16_t value) {
    machine_.memory().set_word(r.es, static_cast<uint16_t>(r.bx + at), value);
  }
  void set_far(const Regs& r, uint16_t at, uint16_t offset) {
    set_field(r, at, offset);
    set_field(r, static_cast<uint16_t>(at + 2), layout::kImeSegment);
  }

  void call(Regs& regs);
  void setting(Regs& regs, uint16_t& value);
  void key(Regs& regs);
  void write_guide(const Regs& regs, uint16_t& flags);
  // Brings composition_ and its attributes up to the session's composition; true when changed.
  bool encode_composition();

  Machine& machine_;
  std::unique_ptr<Converter> engine_;
  LearningStore store_;
  LearningConverter converter_;
  ImeSettings settings_;
  Session session_;
  CommitWatch* review_;
  SjisEncoder encoder_;
  std::map<uint16_t, uint16_t> items_ = {{0x23, 1}, {0x29, 1}};  // code 0x10
  uint16_t program_keys_ = 0;                                    // code 0x480
  uint16_t pass_unused_ = 1;                                     // code 0x481
  bool guide_held_ = false;                                      // between codes 2 and 1
  std::string composition_, composition_attrs_;
  std::string previous_text_, previous_attrs_;  // what they were before the last key
  // The session's composition at this key and the last (their storage is reused), and the
  // bytes up to each of the first shown_fitted_ characters (those before the first that did
  // not fit).
  std::vector<Session::Span> spans_, previous_spans_;
  std::vector<size_t> shown_ends_;
  size_t shown_fitted_ = 0;
  GuideLine guide_;
  // What guide_ was made from when it showed the modes alone, and the whole line as reported.
  bool guide_mode_only_ = false;
  std::pair<uint16_t, uint16_t> guide_modes_;
  std::string guide_text_, guide_attrs_;
};

void Resident::call(Regs& regs) {
  uint16_t flags = 0;
  switch (regs.ax) {
    case 0x400:  // open: the context word goes into the context block's first word
      set_field(regs, 0, kContextWord);
      break;
    case 1:  // end of a change of settings: the guide line shows it
      guide_held_ = false;
      flags |= kFlagMode;
      break;
    case 2:  // a change of settings begins: the guide line waits
      guide_held_ = true;
      break;
    case 3:
      setting(regs, settings_.input_mode);
      break;
    case 4:
      setting(regs, settings_.conversion_mode);
      break;
    case 6:
      setting(regs, settings_.learning);
      break;
    case 7:
      setting(regs, settings_.setting7);
      break;
    case 0x10:  // items 0x23 (own composition window) and 0x29 (own guide line)
      items_[field(regs, kKeyCode)] = field(regs, kValue);
      break;
    case 0x480:
      program_keys_ = field(regs, kValue);
      break;
    case 0x481:
      pass_unused_ = field(regs, kValue);
      break;
    case 0x484:
      settings_.max_candidates = field(regs, kValue);
      break;
    case 0x150:
      key(regs);
      return;
    default:
      break;  // codes we do not know do nothing
  }
  if (regs.ax != 0x400) {
    write_guide(regs, flags);
    set_field(regs, kStatusFlags, flags);
  }
  regs.ax = 0;
}

void Resident::setting(Regs& regs, uint16_t& value) {
  uint16_t given = field(regs, kValue);
  if (given == 0xFFFF) {
    set_field(regs, kValue, value);
  } else {
    value = given;
  }
}

void Resident::write_guide(const Regs& regs, uint16_t& flags) {
  if (guide_held_) return;
  const SessionContext& context = session_.context();
  // Without a candidate list the line is the mode part alone, the same while the modes are.
  const bool mode_only = !context.list_shown || context.clauses.empty();
  const bool same = mode_only && guide_mode_only_ &&
                    guide_modes_ == std::pair{settings_.input_mode, settings_.conversion_mode};
  if (!same) {
    GuideLine line = render_guide(settings_, context, encoder_);
    if (line.mode_text != guide_.mode_text || line.mode_attrs != guide_.mode_attrs)
      flags |= kFlagMode;
    if (line.list_text != guide_.list_text || line.list_attrs != guide_.list_attrs)
      flags |= kFlagList;
    guide_ = std::move(line);
    guide_mode_only_ = mode_only;
    guide_modes_ = {settings_.input_mode, settings_.conversion_mode};
    // The line is always reported whole, blanks after its text, so that drawing it covers what
    // a longer line left on the screen before.
    guide_text_ = guide_.mode_text + guide_.list_text;
    guide_attrs_ = guide_.mode_attrs + guide_.list_attrs;
    if (guide_text_.size() < kGuideBytes) {
      guide_attrs_.append(kGuideBytes - guide_text_.size(), static_cast<char>(kAttrGuideList));
      guide_text_.append(kGuideBytes - guide_text_.size(), ' ');
    }
  }
  const std::string& text = guide_text_;
  const std::string& attrs = guide_attrs_;
  Memory& memory = machine_.memory();
  memory.write(layout::kImeSegment, kGuideArea, text.data(), text.size());
  memory.write(layout::kImeSegment, kGuideAttrArea, attrs.data(), attrs.size());
  set_field(regs, kGuideLength, static_cast<uint16_t>(text.size()));
  set_far(regs, kGuideText, kGuideArea);
  set_far(regs, kGuideAttrs, kGuideAttrArea);
}

bool Resident::encode_composition() {
  std::swap(spans_, previous_spans_);
  session_.composition(spans_);
  // What the last key left is kept as far as the characters (and their spans and attributes)
  // agree and all of them fitted.
  size_t keep = 0;
  for (size_t i = 0; i < spans_.size() && i < previous_spans_.size(); ++i) {
    const std::u32string& now = spans_[i].text;
    const std::u32string& before = previous_spans_[i].text;
    if (spans_[i].attr != previous_spans_[i].attr) break;
    const size_t same = common_prefix(now, before);
    keep += same;
    if (same < now.size() || same < before.size()) break;
  }
  keep = std::min(keep, shown_fitted_);
  const size_t bytes_kept = keep == 0 ? 0 : shown_ends_[keep - 1];
  std::swap(composition_, previous_text_);
  std::swap(composition_attrs_, previous_attrs_);
  std::string& text = composition_;
  std::string& attrs = composition_attrs_;
  text.assign(previous_text_, 0, bytes_kept);
  attrs.assign(previous_attrs_, 0, bytes_kept);
  shown_ends_.resize(keep);
  size_t total = 0;
  for (const Session::Span& span : spans_) total += span.text.size();
  shown_fitted_ = total;
  size_t begin = 0;  // where the span begins among all the characters
  for (const Session::Span& span : spans_) {
    const std::u32string& chars = span.text;
    const size_t first = keep > begin ? keep - begin : 0;
    for (size_t j = first; j < chars.size(); ++j) {
      const std::string& bytes = encoder_.encode(chars[j]);
      if (text.size() + bytes.size() > kAreaSize) {
        // The rest of this span is left out; the next span may still fit.
        if (shown_fitted_ == total) shown_fitted_ = begin + j;
        break;
      }
      text += bytes;
      attrs.append(bytes.size(), static_cast<char>(span.attr));
      shown_ends_.push_back(text.size());
    }
    begin += chars.size();
  }
  return text != previous_text_ || attrs != previous_attrs_;
}

void Resident::key(Regs& regs) {
  uint16_t code = field(regs, kKeyCode);
  auto shift = static_cast<uint8_t>(field(regs, kKeyExtra));
  KeyResult result = session_.handle_key(code, shift);
  Memory& memory = machine_.memory();

  uint16_t flags = result.list_appeared ? kFlagListFirst : 0;
  if (encode_composition()) flags |= kFlagComposition;
  memory.write(layout::kImeSegment, kCompositionArea, composition_.data(), composition_.size());
  memory.write(layout::kImeSegment, kCompositionAttrArea, composition_attrs_.data(),
               composition_attrs_.size());
  set_field(regs, kCompositionLength, static_cast<uint16_t>(composition_.size()));
  set_far(regs, kCompositionText, kCompositionArea);
  set_far(regs, kCompositionAttrs, kCompositionAttrArea);

  if (result.status == kStatusCommitted) {
    std::string commit = encoder_.encode(result.commit);
    if (review_ != nullptr) review_->committed(commit, result.evidence);
    if (commit.size() > kAreaSize) commit.resize(kAreaSize);
    memory.write(layout::kImeSegment, kCommitArea, commit.data(), commit.size());
    set_field(regs, kCommitLength, static_cast<uint16_t>(commit.size()));
  } else {
    set_field(regs, kCommitLength, 0);
  }
  set_far(regs, kCommitText, kCommitArea);

  if (result.status == kStatusTakenBack && review_ != nullptr) review_->taken_back();
  if (result.status == kStatusPassed) {
    set_field(regs, kKeyExtra, pass_unused_ != 0 ? result.passed_key : 0);
  }
  write_guide(regs, flags);
  set_field(regs, kStatusFlags, flags);
  set_field(regs, kValue, result.status);
  regs.ax = 0;
}

}  // namespace

std::unique_ptr<ResidentIme> install_resident_ime(Machine& machine, const ImeOptions& options,
                                                  std::unique_ptr<Converter> engine) {
  std::string learn_path =
      options.learn_path.empty() ? default_learning_path() : options.learn_path;
  auto resident =
      std::make_unique<Resident>(machine, std::move(engine), std::move(learn_path), options.review);
  resident->install();
  return resident;
}

}  // namespace rozu::host
