// libkkc-data's word trigram model ("sorted3"), read directly: the tries
// through libmarisa, the n-gram files memory-mapped, the derived successor
// lists and the readings' double array from the cache (see model_index.h).
#pragma once

#include <marisa.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/decoder/model_index.h"
#include "host/store/index_notice.h"
#include "host/store/mapped_file.h"

namespace rozu::host::decoder {

inline constexpr const char* kDefaultModelDir = "/usr/lib/x86_64-linux-gnu/libkkc/models/sorted3";

struct ModelOptions {
  std::string model_dir = kDefaultModelDir;
  // Folder of the derived-index cache; nothing: store::default_cache_dir();
  // an empty string: no cache, the index is built in memory.
  std::optional<std::string> cache_dir;
  // Told before the index is built (never when the cache file serves); may be null.
  store::IndexNotice* notice = nullptr;
};

// Where the derived index came from when the model was opened.
enum class IndexOrigin { kCache, kBuiltAndSaved, kBuiltInMemory };

// A bigram id: the bigram's position in the index's successor lists.
using BigramId = std::uint32_t;
inline constexpr BigramId kNoBigram = 0xFFFFFFFFu;

class LanguageModel {
 public:
  // Opens the model in `options.model_dir`; nothing, with `error` set, when a
  // file is missing or malformed. A cache folder that cannot be written is
  // not an error: the index is then kept in memory.
  static std::unique_ptr<LanguageModel> open(const ModelOptions& options, std::string& error);

  LanguageModel(const LanguageModel&) = delete;
  LanguageModel& operator=(const LanguageModel&) = delete;

  std::uint32_t bos() const { return bos_; }
  std::uint32_t eos() const { return eos_; }
  IndexOrigin index_origin() const { return origin_; }
  const std::string& cache_path() const { return cache_path_; }

  // Readings that are prefixes of `text`, shortest first (as data.input's trie finds them, from
  // the index's double array): calls found(prefix_bytes, words) with the reading's words in
  // lattice order and their unigrams.
  template <typename Found>
  void for_each_reading_prefix(std::string_view text, Found&& found) const {
    const auto& ix = image_.index();
    ix.reading_array.common_prefix_search(text, [&](std::size_t bytes, std::uint32_t r) {
      if (std::size_t{r} + 1 >= ix.reading_offsets.size()) return;
      found(bytes, ix.reading_words.subspan(ix.reading_offsets[r],
                                            ix.reading_offsets[r + 1] - ix.reading_offsets[r]));
    });
  }

  // Log10 probabilities as libkkc decodes them.
  double unigram_cost(std::uint32_t word) const { return unigram_field(word, 0); }
  double unigram_backoff(std::uint32_t word) const { return unigram_field(word, 2); }
  BigramId find_bigram(std::uint32_t previous, std::uint32_t next) const;
  double bigram_cost(BigramId b) const { return costs_[image_.index().bigram_values[b].cost]; }
  double bigram_backoff(BigramId b) const {
    return costs_[image_.index().bigram_values[b].backoff];
  }
  // The trigram (context bigram, next): true with its cost, or false.
  bool find_trigram(BigramId context, std::uint32_t next, double& cost) const;

  // All bigrams after `previous`: next words ascending and their values; the bigram of
  // next[i] is first + i. A long list has skips: next[kSkipStride * k] for every k.
  struct Successors {
    std::span<const std::uint32_t> next;
    std::span<const BigramValue> values;
    BigramId first = 0;
    std::span<const std::uint32_t> skips;
  };
  Successors bigram_successors(std::uint32_t previous) const;
  // Hints that the successors of `previous` will be asked for soon.
  void prefetch_bigram_successors(std::uint32_t previous) const {
    const auto& ix = image_.index();
    if (previous < ix.bigram_offsets.size()) {
      __builtin_prefetch(ix.bigram_offsets.data() + previous);
      __builtin_prefetch(ix.skip_offsets.data() + previous);
    }
  }
  // The encoded values of a bigram that exists.
  const BigramValue& bigram_value(BigramId b) const { return image_.index().bigram_values[b]; }
  // Trigrams after the bigram `context`: next words ascending, and their encoded costs.
  struct TrigramSuccessors {
    std::span<const std::uint32_t> next;
    std::span<const std::uint16_t> costs;
  };
  // Those trigrams after `context` whose last two words are not a bigram: few contexts have any.
  TrigramSuccessors lone_trigrams(BigramId context) const {
    const auto& flags = image_.index().lone_flags;
    if (context / 64 >= flags.size() || (flags[context / 64] >> (context % 64) & 1) == 0) return {};
    return find_lone_trigrams(context);
  }
  // Hints that the trigrams after `context` will be looked up soon (its values first).
  void prefetch_trigram_successors(BigramId context) const {
    const auto& values = image_.index().bigram_values;
    if (context < values.size()) __builtin_prefetch(values.data() + context);
  }
  // The next step, once the context's values are at hand: the head of its list.
  void prefetch_trigram_list(BigramId context) const {
    const auto& ix = image_.index();
    if (context < ix.bigram_values.size()) {
      __builtin_prefetch(ix.trigram_next.data() + ix.bigram_values[context].trigram_first);
    }
  }
  double decoded_cost(std::uint16_t q) const { return costs_[q]; }

  // The word whose key is "reading/surface", if the model has it.
  std::optional<std::uint32_t> find_word(std::string_view reading, std::string_view surface) const;
  // The surface of a word ("reading/surface" keys give the part after the slash).
  std::string_view surface(std::uint32_t word) const;
  // The reading of a word (the part before the slash); empty for a word without one (<s>,
  // </s>, the surfaces the model keeps alone).
  std::string reading(std::uint32_t word) const;

 private:
  LanguageModel() = default;
  double unigram_field(std::uint32_t word, std::size_t at) const;
  TrigramSuccessors find_lone_trigrams(BigramId context) const;

  marisa::Trie unigram_trie_;
  marisa::Trie input_trie_;
  store::MappedFile unigram_;
  store::MappedFile bigram_;
  store::MappedFile trigram_;
  IndexImage image_;
  IndexOrigin origin_ = IndexOrigin::kBuiltInMemory;
  std::string cache_path_;
  std::vector<double> costs_;  // decoded value of every 16-bit cost
  std::uint32_t bos_ = 0;
  std::uint32_t eos_ = 0;
};

}  // namespace rozu::host::decoder
