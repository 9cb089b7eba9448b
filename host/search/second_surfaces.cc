/*
 * Groups a reading's entries by surface the first time they are met and hands out a number for the
 * result, from which later calls get the surfaces, their id pairs and their letter facts.
 * reading_of knows a reading by where its entries start in the model's index; a new one is
 * appended to flat arrays that all readings share, so a reading is just a range in them. Appending
 * may move those arrays, so spans taken earlier can dangle after reading_of. bound empties
 * everything together.
 */
#include "host/search/second_surfaces.h"

#include <algorithm>
#include <bit>

#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host::search {
namespace {

// Readings are dropped, all at once, past this many surfaces.
constexpr std::size_t kMaxSurfaces = std::size_t{1} << 17;

bool is_kanji(std::uint32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}
// Letters of words: kana, kanji, Latin letters and digits (half and full width).
bool is_word_letter(std::uint32_t c) {
  // 0x3005 counts here but not in is_kanji, so a surface of that character alone gets word_letter
  // without one_kanji.
  return is_kana(c) || is_kanji(c) || c == 0x3005 || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xFF10 && c <= 0xFF19) ||
         (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

}  // namespace

SurfaceFacts surface_facts(std::string_view text) {
  SurfaceFacts f;
  f.hiragana = !text.empty();
  std::size_t chars = 0;
  std::uint32_t first = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = next_utf8(text, i);
    // Overrides what the characters before it showed; one_kanji stays false, as it is set only
    // once the whole text has been decoded.
    if (!c) {  // not UTF-8
      f.hiragana = false;
      f.word_letter = true;
      return f;
    }
    if (chars++ == 0) first = *c;
    f.hiragana = f.hiragana && is_hiragana(*c);
    f.word_letter = f.word_letter || is_word_letter(*c);
  }
  f.one_kanji = chars == 1 && is_kanji(first);
  return f;
}

std::uint64_t text_hash(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  // Without the cast, a signed char above 0x7F would be sign-extended and flip the high bits too.
  for (char c : text) h = (h ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  return h;
}

SecondSurfaces::Reading SecondSurfaces::reading_of(std::span<const mozc::Entry> entries) {
  if (readings_.empty()) readings_.push_back({0, 0});  // reading 0: no entries
  if (entries.empty()) return 0;
  // The size stays a power of two because slot masks with it. At 4097 readings, 8194 exceeds the
  // first 8192 slots, and the new table gets bit_ceil(4096 + 16388) = 32768. Old pairs are
  // inserted anew, since their places depend on the mask.
  if (known_.size() < 2 * readings_.size()) {
    std::vector<std::pair<std::uint32_t, Reading>> known(
        std::bit_ceil(4096 + 4 * readings_.size()));
    known_.swap(known);
    for (const auto& k : known) {
      if (k.first != 0) *slot(k.first) = k;
    }
  }
  const auto key = static_cast<std::uint32_t>(entries.data() - second_.index().entries.data()) + 1;
  auto* found = slot(key);
  if (found->first == key) return found->second;
  *found = {key, static_cast<Reading>(readings_.size())};
  // This number is the index that the push_back at the end will fill, so nothing in between may
  // add to readings_.
  const Reading known = found->second;
  // The entries by surface (each surface text is stored once, so its offset names it), each
  // surface's in their order.
  order_.clear();
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (second_.usable(entries[k]) && !second_.surface(entries[k]).empty())
      order_.push_back(static_cast<std::uint32_t>(k));
  }
  std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return entries[a].surface < entries[b].surface;
  });
  const auto first = static_cast<std::uint32_t>(surfaces_.size());
  for (std::size_t k = 0; k < order_.size();) {
    const mozc::Entry& e = entries[order_[k]];
    SecondSurface s;
    s.surface = second_.surface(e);
    s.hash = text_hash(s.surface);
    s.cost = e.cost;
    s.ids = static_cast<std::uint32_t>(ids_.size());
    s.facts = surface_facts(s.surface);
    for (; k < order_.size() && entries[order_[k]].surface == e.surface; ++k) {
      const mozc::Entry& o = entries[order_[k]];
      s.cost = std::min<int>(s.cost, o.cost);
      // Searches from this surface's own first pair, so equal ids under another surface stay
      // apart.
      auto same = std::find_if(ids_.begin() + s.ids, ids_.end(), [&](const SecondIds& i) {
        return i.lid == o.lid && i.rid == o.rid;
      });
      if (same == ids_.end()) {
        ids_.push_back({o.lid, o.rid, o.cost});
      } else {
        same->cost = std::min<std::int32_t>(same->cost, o.cost);
      }
    }
    s.id_count = static_cast<std::uint32_t>(ids_.size()) - s.ids;
    by_hash_.emplace_back(s.hash, static_cast<std::uint32_t>(surfaces_.size()) - first);
    surfaces_.push_back(s);
  }
  // Sorts only the new tail. Equal hashes fall in index order, so find can start from index 0 and
  // meet the lowest match first.
  std::sort(by_hash_.begin() + first, by_hash_.end());
  readings_.push_back({first, static_cast<std::uint32_t>(surfaces_.size()) - first});
  return known;
}

std::pair<std::uint32_t, SecondSurfaces::Reading>* SecondSurfaces::slot(std::uint32_t key) {
  const std::size_t mask = known_.size() - 1;
  // Ends at a free slot, which exists because reading_of enlarges the table before it can fill up.
  for (std::size_t at = (key * 0x9E3779B1u) & mask;; at = (at + 1) & mask) {
    if (known_[at].first == key || known_[at].first == 0) return &known_[at];
  }
}

int SecondSurfaces::find(Reading r, std::string_view text, std::uint64_t hash) const {
  const Range& range = readings_[r];
  const auto from = by_hash_.begin() + range.first;
  const auto to = from + range.count;
  for (auto it = std::lower_bound(from, to, std::make_pair(hash, std::uint32_t{0}));
       it != to && it->first == hash; ++it) {
    // Different texts can share a hash, so the text itself decides.
    if (surfaces_[range.first + it->second].surface == text) return static_cast<int>(it->second);
  }
  return -1;
}

// reading_of does not check the limit, so numbers hold until this is called. Afterwards even
// reading 0 is gone until reading_of runs again.
bool SecondSurfaces::bound() {
  if (surfaces_.size() <= kMaxSurfaces) return false;
  known_.clear();
  readings_.clear();
  surfaces_.clear();
  by_hash_.clear();
  ids_.clear();
  return true;
}

}  // namespace rozu::host::search
