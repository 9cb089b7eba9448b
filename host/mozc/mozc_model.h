// A second conversion model from Mozc's data set: its dictionary and its
// connection costs, read through our own index of them (mozc_index.h), which
// is built on the first open and cached.
#pragma once

#include <marisa.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/mozc/data_set.h"
#include "host/mozc/mozc_index.h"
#include "host/store/index_notice.h"

namespace rozu::host::mozc {

struct MozcOptions {
  // The file holding the data set: Mozc's server executable, or a data set of its own.
  std::string data_path = kDefaultDataPath;
  // Folder of the index cache; nothing: store::default_cache_dir(); an
  // empty string: no cache, the index is built in memory.
  std::optional<std::string> cache_dir;
  // Told before the index is built (never when the cache file serves); may be null.
  store::IndexNotice* notice = nullptr;
};

// Where the index came from when the model was opened.
enum class IndexOrigin { kCache, kBuiltAndSaved, kBuiltInMemory };

// The BOS/EOS id: a sentence starts after it and ends before it.
inline constexpr std::uint16_t kSentenceBoundaryId = 0;

class MozcModel {
 public:
  // Opens the data set in `options.data_path`; nothing, with `error` set
  // (naming the file), when it is missing, damaged or of an unknown form. A
  // cache folder that cannot be written is not an error: the index is then
  // kept in memory. A damaged cache file is rebuilt.
  static std::unique_ptr<MozcModel> open(const MozcOptions& options, std::string& error);

  MozcModel(const MozcModel&) = delete;
  MozcModel& operator=(const MozcModel&) = delete;

  IndexOrigin index_origin() const { return origin_; }
  const std::string& cache_path() const { return cache_path_; }
  const MozcIndex& index() const { return image_.index(); }

  // Ids are below this.
  std::uint32_t id_count() const { return image_.index().id_count; }
  // The cost of a word with right id `rid` followed by one with left id `lid`; both below
  // id_count().
  int connection_cost(std::uint16_t rid, std::uint16_t lid) const {
    const auto& ix = image_.index();
    return ix.costs[std::size_t{rid} * ix.id_count + lid];
  }
  // Whether an entry's ids can be used (a damaged cache could hold others).
  bool usable(const Entry& e) const {
    return e.lid < image_.index().id_count && e.rid < image_.index().id_count;
  }
  // An entry's surface (empty when the entry points outside the surfaces).
  std::string_view surface(const Entry& e) const {
    const auto& s = image_.index().surfaces;
    if (e.surface > s.size() || e.surface_bytes > s.size() - e.surface) {
      return {};
    }
    return s.substr(e.surface, e.surface_bytes);
  }

  // A reading's entries (see KeyEntries) and how many of them lead with distinct ids.
  struct Entries {
    std::span<const Entry> all;
    std::size_t distinct = 0;
    std::span<const Entry> leading() const { return all.first(distinct); }
  };

  // Readings that are prefixes of `text` (in trie form, see trie_form), shortest first: calls
  // found(prefix_bytes, entries), the bytes counted in the trie form.
  template <typename Found>
  void for_each_prefix(std::string_view text, Found&& found) const {
    image_.index().reading_array.common_prefix_search(
        text, [&](std::size_t bytes, std::uint32_t key) { found(bytes, entries_of(key)); });
  }
  // The entries of exactly `reading` (UTF-8; none when it is not in the dictionary).
  Entries lookup(std::string_view reading) const;

  // The ids of a symbol's own entries in the symbol dictionary, or nothing.
  const Symbol* symbol(std::uint32_t code) const;
  std::uint16_t noun_id() const { return image_.index().noun_id; }
  std::uint16_t symbol_id() const { return image_.index().symbol_id; }
  // The id of a counter (助数詞) as a word's left id, kNoId when the data set has none.
  std::uint16_t counter_id() const { return image_.index().counter_id; }

 private:
  MozcModel() = default;
  const marisa::Trie& trie() const { return image_.trie(); }
  Entries entries_of(std::size_t key) const {
    const auto& ix = image_.index();
    if (key >= ix.keys.size()) {
      return {};
    }
    const KeyEntries& k = ix.keys[key];
    if (k.first > ix.entries.size() || k.count > ix.entries.size() - k.first) {
      return {};
    }
    return {ix.entries.subspan(k.first, k.count), std::min<std::size_t>(k.distinct, k.count)};
  }

  MozcIndexImage image_;
  IndexOrigin origin_ = IndexOrigin::kBuiltInMemory;
  std::string cache_path_;
};

}  // namespace rozu::host::mozc
