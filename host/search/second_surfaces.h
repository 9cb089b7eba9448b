// The second model's entries of one reading as the joint lattice takes them: by surface, each
// surface with the distinct id pairs of its entries (the cheapest cost of each) and what the
// lattice asks of its letters. Worked out the first time a reading is met and kept, since most
// readings of prose (particles, endings, common words) come back sentence after sentence.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/mozc/mozc_model.h"

namespace rozu::host::search {

// Hiragana as the lattice counts them: with the prolonged sound mark.
inline bool is_hiragana(std::uint32_t c) { return (c >= 0x3041 && c <= 0x3096) || c == 0x30FC; }

// What the lattice's features ask of a surface's letters.
struct SurfaceFacts {
  bool hiragana = false;     // every character is hiragana (and there is one)
  bool word_letter = false;  // some character is a letter of words, or the text is not UTF-8
  bool one_kanji = false;    // one character, a kanji
};
SurfaceFacts surface_facts(std::string_view text);

// A hash of a text (FNV-1a), which names a surface among those of a reading.
std::uint64_t text_hash(std::string_view text);

// One pair of ids of a surface's entries, with the cheapest cost among them.
struct SecondIds {
  std::uint16_t lid;
  std::uint16_t rid;
  std::int32_t cost;
};

struct SecondSurface {
  std::string_view surface;
  std::uint64_t hash;  // text_hash(surface)
  int cost;            // the cheapest entry's
  std::uint32_t ids;   // SecondSurfaces::ids
  std::uint32_t id_count;
  SurfaceFacts facts;
};

class SecondSurfaces {
 public:
  // The model must outlive this.
  explicit SecondSurfaces(const mozc::MozcModel& second) : second_(second) {}

  // A reading's usable entries (those with ids the model has and a surface): by surface,
  // surfaces in the order of their text in the index, each surface's ids in their entries'
  // order. `entries` must be one reading's, as the model gives them.
  using Reading = std::uint32_t;
  Reading reading_of(std::span<const mozc::Entry> entries);
  std::span<const SecondSurface> surfaces(Reading r) const {
    const Range& range = readings_[r];
    return std::span<const SecondSurface>(surfaces_).subspan(range.first, range.count);
  }
  std::span<const SecondIds> ids(const SecondSurface& s) const {
    return std::span<const SecondIds>(ids_).subspan(s.ids, s.id_count);
  }
  // The first of the reading's surfaces that is `text` (whose hash is `hash`), or -1.
  int find(Reading r, std::string_view text, std::uint64_t hash) const;

  // Forgets what it keeps once that has grown past a bound, and tells whether it did; readings
  // got before are invalid then.
  bool bound();
  // Readings are below this.
  std::size_t reading_count() const { return readings_.size(); }

 private:
  struct Range {
    std::uint32_t first;  // in surfaces_ and by_hash_
    std::uint32_t count;
  };
  // The slot of `key` in known_, or the free one where it would go.
  std::pair<std::uint32_t, Reading>* slot(std::uint32_t key);
  const mozc::MozcModel& second_;
  // The readings met, by the place of their first entry among the model's (plus one, so that 0
  // marks a free slot): open addressing, at most half full.
  std::vector<std::pair<std::uint32_t, Reading>> known_;
  std::vector<Range> readings_;
  std::vector<SecondSurface> surfaces_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> by_hash_;  // each reading's, by hash
  std::vector<SecondIds> ids_;
  std::vector<std::uint32_t> order_;  // scratch
};

}  // namespace rozu::host::search
