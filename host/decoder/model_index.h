// Derived look-up tables over libkkc-data's model files: the readings as a
// double array, each reading's words, each word's surface, and the bigrams
// and trigrams as successor lists. Built once from the model and kept in a
// cache file keyed by the model files' sizes and modification times.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/store/mapped_file.h"
#include "host/text/double_array.h"

namespace marisa {
class Trie;
}

namespace rozu::host::decoder {

// The model files whose contents the index is derived from, in stamp order.
inline constexpr std::array<const char*, 5> kIndexedModelFiles = {
    "data.1gram", "data.1gram.index", "data.2gram", "data.3gram", "data.input"};

using ModelStamps = std::array<store::FileStamp, kIndexedModelFiles.size()>;

// What the index is built from.
struct IndexSources {
  const marisa::Trie& unigram_trie;  // "reading/surface" -> word id
  const marisa::Trie& input_trie;    // readings
  const store::MappedFile& unigram;  // data.1gram
  const store::MappedFile& bigram;   // data.2gram
  const store::MappedFile& trigram;  // data.3gram
};

// A bigram's encoded cost and back-off, and where its trigram successors begin; the
// trigrams of the bigram at position b are [values[b].trigram_first, values[b + 1].trigram_first).
struct BigramValue {
  std::uint16_t cost;
  std::uint16_t backoff;
  std::uint32_t trigram_first;
};
static_assert(sizeof(BigramValue) == 8);

// A word of a reading, with its encoded unigram cost and back-off.
struct ReadingWord {
  std::uint32_t word;
  std::uint16_t cost;
  std::uint16_t backoff;
};
static_assert(sizeof(ReadingWord) == 8);

inline constexpr std::uint32_t kSkipStride = 32;
inline constexpr std::uint32_t kSkipMinimum = 256;

// Views into an index image. Every list is a CSR range: the entries of key k
// are [offsets[k], offsets[k + 1]). A bigram is known by its position in
// bigram_next; the values a look-up wants sit side by side.
struct ModelIndex {
  DoubleArray reading_array;  // the readings of data.input, valued by their ids there
  std::span<const std::uint32_t> reading_offsets;  // by reading id of data.input
  std::span<const ReadingWord> reading_words;      // lattice order
  std::span<const std::uint32_t> surface_offsets;  // by word id
  std::string_view surfaces;                       // surfaces, UTF-8, back to back
  std::span<const std::uint32_t> bigram_offsets;   // by previous word id
  std::span<const std::uint32_t> bigram_next;      // next word ids, ascending
  std::span<const BigramValue> bigram_values;      // of each, and one past the last
  // Every kSkipStride-th next word of the lists of at least kSkipMinimum, by previous word.
  std::span<const std::uint32_t> skip_offsets;
  std::span<const std::uint32_t> skips;
  std::span<const std::uint32_t> trigram_next;   // next word ids, ascending, by context
  std::span<const std::uint16_t> trigram_costs;  // encoded costs
  // Lone trigrams: those (a, b, c) whose bigram (b, c) is not in the model, again apart. A bit
  // per bigram (a, b) that has any, then those contexts ascending, each with its range of
  // lone_next and lone_costs: [lone_offsets[i], lone_offsets[i + 1]).
  std::span<const std::uint64_t> lone_flags;
  std::span<const std::uint32_t> lone_contexts;
  std::span<const std::uint32_t> lone_offsets;
  std::span<const std::uint32_t> lone_next;  // ascending within a context
  std::span<const std::uint16_t> lone_costs;
};

// An index image, held either in a mapped cache file or in memory.
class IndexImage {
 public:
  // Builds the image from the model.
  static IndexImage build(const IndexSources& sources, const ModelStamps& stamps);
  // Maps the cache file at `path` when it is an index of the model with
  // these stamps; nothing when it is missing, stale or malformed.
  static std::optional<IndexImage> load(const std::string& path, const ModelStamps& stamps);
  // Writes the image to `path` atomically (temporary file, then rename);
  // false when the folder cannot be created or written.
  bool save(const std::string& path) const;
  // Whether `bytes` begin with an index header whose check value is that of the bytes: true of
  // every image this class writes, and of a damaged one only by a one-in-2^32 chance. (Whoever
  // writes the check value of altered bytes on purpose gets them trusted as far as their shape
  // holds; the check guards against damage, not against a forger.)
  static bool sealed(std::span<const std::uint8_t> bytes);
  // Writes the check value of `bytes` into their header (nothing when they are too short for one).
  static void seal(std::span<std::uint8_t> bytes);

  const ModelIndex& index() const { return index_; }

 private:
  bool attach(std::span<const std::uint8_t> bytes, const ModelStamps* stamps);

  std::vector<std::uint64_t> memory_;
  store::MappedFile file_;
  std::span<const std::uint8_t> bytes_;
  ModelIndex index_;
};

}  // namespace rozu::host::decoder
