/*
 * Turns key bytes into kana: keys wait in pending_ until the romaji rules settle them, and emit()
 * then appends the result to kana_. unit_keys_ runs parallel to kana_, one entry for each
 * character, so code that adds or removes a character must change both. Romaji keys go through
 * insert_romaji(), while a half-width kana first settles what is pending. finish() resolves
 * leftover keys through flush_pending(), and reading() does the same on a copy, leaving the
 * composition as it was.
 */
#include "host/ime/composer.h"

#include <algorithm>
#include <string_view>

#include "host/ime/romaji_table.h"
#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host {
namespace {

// The romaji rules sorted by their input, with their output as characters. An input of up to
// four keys is packed into a number, first key highest, so that the numbers sort as the inputs
// do and the rules that begin with some keys follow those keys (or the rule spelled by them).
class RomajiIndex {
 public:
  struct Entry {
    uint32_t packed;
    // Packing pads with zero bytes, so the true length is kept beside the number.
    size_t length;
    const RomajiRule* rule;
    std::u32string output;
  };
  // The rule spelled by `keys` (or null), and whether some longer rule begins with them.
  struct Match {
    const Entry* exact = nullptr;
    bool continues = false;
  };

  RomajiIndex() {
    for (const RomajiRule& rule : romaji_rules()) {
      entries_.push_back({pack(rule.input), rule.input.size(), &rule, utf8_to_u32(rule.output)});
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.packed < b.packed; });
  }
  Match find(std::string_view keys) const {
    Match match;
    // pack() drops keys after the fourth, so a longer input could falsely match by its first four.
    if (keys.size() > kMaxKeys) return match;
    const uint32_t packed = pack(keys);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), packed,
                               [](const Entry& e, uint32_t p) { return e.packed < p; });
    if (it != entries_.end() && it->packed == packed && it->length == keys.size()) {
      match.exact = &*it++;
    }
    // Within the rest, the keys of `keys.size()` keys and their prefix: the high bytes.
    const uint32_t mask = keys.empty() ? 0 : ~0u << (8 * (kMaxKeys - keys.size()));
    // For two keys the mask is 0xFFFF0000. Sorting puts longer rules with the same beginning right
    // after the exact one, so testing this one entry is enough. Empty keys take mask 0, as a shift
    // by 32 bits would be undefined.
    match.continues =
        it != entries_.end() && it->length > keys.size() && (it->packed & mask) == packed;
    return match;
  }

 private:
  static constexpr size_t kMaxKeys = 4;
  static uint32_t pack(std::string_view keys) {
    uint32_t packed = 0;
    for (size_t i = 0; i < kMaxKeys; ++i) {
      packed = (packed << 8) | (i < keys.size() ? static_cast<unsigned char>(keys[i]) : 0u);
    }
    return packed;
  }

  std::vector<Entry> entries_;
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
    if ((kana == U'゛' || kana == U'゜') && !kana_.empty()) {
      char32_t joined = join_voicing_mark(kana_.back(), kana);
      if (joined != 0) {
        // A mark that joins changes the last unit in place, so both sequences keep the same
        // length.
        kana_.back() = joined;
        unit_keys_.back().push_back(kana);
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
  const RomajiIndex::Entry* rule = romaji_index().find(std::string_view(&key, 1)).exact;
  // Taken from the original byte, so an upper-case letter stays upper case in its full-width form.
  char32_t c = static_cast<unsigned char>(byte);
  if (rule != nullptr && !(key >= 'a' && key <= 'z')) {
    emit(rule->output, std::u32string_view(&c, 1));
  } else {
    emit(to_fullwidth_ascii(std::u32string_view(&c, 1)), std::u32string_view(&c, 1));
  }
}

void Composer::insert_romaji(char key) {
  pending_.push_back(key);
  const RomajiIndex::Match match = romaji_index().find(pending_);
  // A longer rule takes precedence over an exact one: n has to wait while a rule such as na could
  // still follow.
  if (match.continues) return;
  if (const RomajiIndex::Entry* entry = match.exact) {
    // If a rule for tt leaves t pending, only the first t is recorded with the output. The second
    // is recorded when it is settled, so keys() yields it once.
    const std::string_view pending_after = entry->rule->pending;
    emit(entry->output,
         ascii_u32(std::string_view(pending_).substr(0, pending_.size() - pending_after.size())));
    pending_.assign(pending_after);
    return;
  }
  // The new key does not fit, so the earlier ones are settled and the key is tried again alone.
  // pending_ is empty by then, which limits the recursion to one level.
  pending_.pop_back();
  if (!pending_.empty()) {
    flush_pending();
    insert_romaji(key);
    return;
  }
  std::u32string raw = ascii_u32(std::string_view(&key, 1));
  emit(to_fullwidth_ascii(raw), raw);
}

void Composer::flush_pending() {
  if (pending_.empty()) return;
  std::string keys = pending_;
  pending_.clear();
  // A rule that would itself leave keys pending is not used here, since nothing may remain; its
  // keys come out in full-width form.
  if (const RomajiIndex::Entry* entry = romaji_index().find(keys).exact;
      entry != nullptr && entry->rule->pending.empty()) {
    emit(entry->output, ascii_u32(keys));
    return;
  }
  std::u32string raw = ascii_u32(keys);
  emit(to_fullwidth_ascii(raw), raw);
}

void Composer::emit(std::u32string_view kana, std::u32string_view keys) {
  for (size_t i = 0; i < kana.size(); ++i) {
    kana_.push_back(kana[i]);
    // When kya gives two kana, the first holds all three keys and the second an empty entry, so
    // keys() does not repeat them.
    unit_keys_.emplace_back(i == 0 ? keys : std::u32string_view());
  }
}

bool Composer::backspace() {
  if (!pending_.empty()) {
    pending_.pop_back();
    return true;
  }
  if (kana_.empty()) return false;
  kana_.pop_back();
  unit_keys_.pop_back();
  return true;
}

void Composer::clear() {
  kana_.clear();
  unit_keys_.clear();
  pending_.clear();
}

std::u32string Composer::preedit() const {
  std::u32string out;
  preedit(out);
  return out;
}

void Composer::preedit(std::u32string& out) const {
  out.assign(kana_);
  for (char key : pending_) out.push_back(static_cast<char32_t>(key));
}

std::u32string Composer::reading() const {
  Composer resolved = *this;
  resolved.finish();
  return resolved.preedit();
}

std::u32string Composer::keys() const {
  std::u32string out;
  for (const std::u32string& keys : unit_keys_) out += keys;
  out += ascii_u32(pending_);
  return out;
}

void Composer::finish() { flush_pending(); }

}  // namespace rozu::host
