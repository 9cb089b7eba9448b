// Our index of a Mozc data set: the connection costs as a dense matrix, the
// dictionary's readings in a marisa trie (and again in a double array, for the
// searches at every character) with each reading's entries, and the ids of
// symbols. Built once from the data set (data_set.h) and kept in a
// cache file keyed by the data file's size and modification time.
//
// A cache file is refused, and rebuilt, when its header, sizes or stamps do not
// match or its check value is not that of its bytes, as the trigram's index is
// (model_index.h). Besides, every offset and id in the bulk (costs, entries,
// surfaces, the double array's units) is checked where it is used, so that
// even bytes that carry their own check value never make a look-up read out
// of bounds.
#pragma once

#include <marisa.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/store/mapped_file.h"
#include "host/text/double_array.h"

namespace rozu::host::mozc {

using store::FileStamp;
using store::MappedFile;

// No id: what stands for an id the data set does not have.
inline constexpr std::uint16_t kNoId = 0xFFFF;

// A dictionary entry.
struct Entry {
  std::uint32_t surface;  // offset into MozcIndex::surfaces
  std::uint32_t first;    // the surface's first code point
  std::uint16_t surface_bytes;
  std::uint16_t lid;
  std::uint16_t rid;
  std::uint16_t cost;
};
static_assert(sizeof(Entry) == 16);

// A reading's entries: [first, first + count) of MozcIndex::entries. The first `distinct` of
// them are the cheapest entry of each (lid, rid) pair, cheapest first (all a best path needs);
// the rest follow by their surfaces' first code points, then by surface, ids and cost. No two
// have the same surface and ids.
struct KeyEntries {
  std::uint32_t first;
  std::uint16_t count;
  std::uint16_t distinct;
};
static_assert(sizeof(KeyEntries) == 8);

// The ids of a symbol's own entries in the symbol dictionary.
struct Symbol {
  std::uint32_t code;
  std::uint16_t lid;
  std::uint16_t rid;
};
static_assert(sizeof(Symbol) == 8);

// Views into an index image.
struct MozcIndex {
  std::uint32_t id_count = 0;            // rows and columns of the cost matrix
  std::span<const std::uint16_t> costs;  // costs[rid * id_count + lid]
  std::span<const KeyEntries> keys;      // by the trie's key id
  std::span<const Entry> entries;
  std::string_view surfaces;               // UTF-8, back to back
  std::span<const Symbol> symbols;         // by code point, ascending
  std::span<const std::uint8_t> trie;      // a marisa trie of the readings, in trie form
  DoubleArray reading_array;               // the same readings, valued by the trie's key ids
  std::uint16_t noun_id = 0;               // 名詞 (a plain noun)
  std::uint16_t symbol_id = 0;             // 記号 (a plain symbol)
  std::uint16_t counter_id = kNoId;        // 助数詞 (a counter), kNoId: none
  std::string_view data_version;           // the data set's "version", e.g. "24.11.oss"
  std::uint64_t data_offset = 0;           // where the data set starts in its file
  std::uint32_t max_key_chars = 0;         // of the longest reading
  std::uint32_t spelling_corrections = 0;  // entries left out
  std::span<const std::uint8_t> image;     // all of it
};

// The trie form of a reading: each character's code point through swap_key_char, as UTF-8
// (most kana take one byte); bytes that are not UTF-8 are kept as they are.
void append_trie_char(std::string& out, std::uint32_t c);
std::string trie_form(std::string_view reading);

// A reading split into characters, beside its trie form, with where each character starts in
// both: for looking up the dictionary's readings at each character and mapping their ends back.
// A byte that is not UTF-8 is a character of its own (U+FFFD), kept as it is in the trie form.
struct KeyedReading {
  std::vector<std::size_t> offsets;        // byte offset of each character, and the end
  std::vector<std::uint32_t> codes;        // each character's code point
  std::string keyed;                       // the reading in trie form
  std::vector<std::size_t> keyed_offsets;  // byte offset of each character there, and the end
  std::vector<int> keyed_char_at;          // the character starting at each byte there, or -1

  void assign(std::string_view reading);
};

class MozcIndexImage {
 public:
  // Builds the image from a data file (an executable holding a data set, or a data set);
  // nothing, with `error` set, when the data set is missing, damaged or of an unknown form.
  static std::optional<MozcIndexImage> build(const MappedFile& data_file, std::string& error);
  // Maps the cache file at `path` when it is an index of a data file with this stamp;
  // nothing when it is missing, stale or damaged.
  static std::optional<MozcIndexImage> load(const std::string& path, const FileStamp& stamp);
  // Writes the image to `path` atomically; false when that fails.
  bool save(const std::string& path) const;
  // Whether `bytes` begin with an index header whose check value is that of the bytes
  // (store::image_check_value): true of every image this class writes, and of a damaged one
  // only by a one-in-2^64 chance.
  static bool sealed(std::span<const std::uint8_t> bytes);
  // Writes the check value of `bytes` into their header (nothing when they are too short for one).
  static void seal(std::span<std::uint8_t> bytes);

  const MozcIndex& index() const { return index_; }
  const marisa::Trie& trie() const { return *trie_; }

 private:
  bool attach(std::span<const std::uint8_t> bytes, const FileStamp* stamp);

  std::vector<std::uint64_t> memory_;
  MappedFile file_;
  std::span<const std::uint8_t> bytes_;
  MozcIndex index_;
  std::unique_ptr<marisa::Trie> trie_;  // mapped over index_.trie
};

}  // namespace rozu::host::mozc
