#include "host/ime/composer.h"

#include <map>
#include <string_view>

#include "host/ime/romaji_table.h"
#include "host/ime/text.h"

namespace rozu::host {
namespace {

// The romaji rules by their input, for exact and prefix look-ups.
class RomajiIndex {
 public:
  RomajiIndex() {
    for (const RomajiRule& rule : romaji_rules()) rules_.emplace(rule.input, &rule);
  }
  const RomajiRule* exact(std::string_view keys) const {
    auto it = rules_.find(keys);
    return it == rules_.end() ? nullptr : it->second;
  }
  // True when some longer rule begins with `keys`.
  bool continues(std::string_view keys) const {
    auto it = rules_.upper_bound(keys);
    return it != rules_.end() && it->first.size() > keys.size() && it->first.starts_with(keys);
  }

 private:
  std::map<std::string_view, const RomajiRule*, std::less<>> rules_;
};

const RomajiIndex& romaji_index() {
  static const RomajiIndex index;
  return index;
}

std::u32string ascii_u32(std::string_view keys) { return std::u32string(keys.begin(), keys.end()); }

}  // namespace

void Composer::insert(uint8_t byte, InputMode mode) {
  if (byte >= 0xA1 && byte <= 0xDF) {
    flush_pending();
    char32_t kana = halfwidth_kana_to_hiragana(byte);
    if ((kana == U'゛' || kana == U'゜') && !units_.empty()) {
      char32_t joined = join_voicing_mark(units_.back().kana, kana);
      if (joined != 0) {
        units_.back().kana = joined;
        units_.back().keys.push_back(kana);
        return;
      }
    }
    emit(std::u32string_view(&kana, 1), std::u32string_view(&kana, 1));
    return;
  }
  char key = static_cast<char>(byte);
  if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
  if (mode == InputMode::kRomaji) {
    insert_romaji(key);
    return;
  }
  // Kana input: ASCII keys give their sign or full-width form at once.
  const RomajiRule* rule = romaji_index().exact(std::string_view(&key, 1));
  char32_t c = static_cast<unsigned char>(byte);
  if (rule != nullptr && !(key >= 'a' && key <= 'z')) {
    emit(utf8_to_u32(rule->output), std::u32string_view(&c, 1));
  } else {
    emit(to_fullwidth_ascii(std::u32string_view(&c, 1)), std::u32string_view(&c, 1));
  }
}

void Composer::insert_romaji(char key) {
  std::string keys = pending_ + key;
  const RomajiIndex& index = romaji_index();
  if (index.continues(keys)) {
    pending_ = keys;
    return;
  }
  if (const RomajiRule* rule = index.exact(keys)) {
    std::string_view used = std::string_view(keys).substr(0, keys.size() - rule->pending.size());
    emit(utf8_to_u32(rule->output), ascii_u32(used));
    pending_ = rule->pending;
    return;
  }
  if (!pending_.empty()) {
    flush_pending();
    insert_romaji(key);
    return;
  }
  std::u32string raw = ascii_u32(keys);
  emit(to_fullwidth_ascii(raw), raw);
}

void Composer::flush_pending() {
  if (pending_.empty()) return;
  std::string keys = pending_;
  pending_.clear();
  if (const RomajiRule* rule = romaji_index().exact(keys); rule != nullptr && rule->pending.empty()) {
    emit(utf8_to_u32(rule->output), ascii_u32(keys));
    return;
  }
  std::u32string raw = ascii_u32(keys);
  emit(to_fullwidth_ascii(raw), raw);
}

void Composer::emit(std::u32string_view kana, std::u32string_view keys) {
  for (size_t i = 0; i < kana.size(); ++i) {
    units_.push_back({kana[i], i == 0 ? std::u32string(keys) : std::u32string()});
  }
}

bool Composer::backspace() {
  if (!pending_.empty()) {
    pending_.pop_back();
    return true;
  }
  if (units_.empty()) return false;
  units_.pop_back();
  return true;
}

void Composer::clear() {
  units_.clear();
  pending_.clear();
}

std::u32string Composer::preedit() const {
  std::u32string out;
  for (const Unit& unit : units_) out.push_back(unit.kana);
  out += ascii_u32(pending_);
  return out;
}

std::u32string Composer::reading() const {
  Composer resolved = *this;
  resolved.finish();
  return resolved.preedit();
}

std::u32string Composer::keys() const {
  std::u32string out;
  for (const Unit& unit : units_) out += unit.keys;
  out += ascii_u32(pending_);
  return out;
}

void Composer::finish() { flush_pending(); }

}  // namespace rozu::host
