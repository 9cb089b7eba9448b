/*
 * Opens a language model from its directory and answers the lookups a decoder makes on it. Opening
 * maps two tries and three record files, then takes an index image from the cache or builds one
 * from those mappings. A word is its key's id in the unigram trie, and that number selects its
 * unigram record, its surface and its run of following words. A bigram's id is its position in the
 * array of following words, and it leads on to the trigrams in the same way. Stored costs are
 * 16-bit codes read through a table that opening fills last, so lookups need a finished open.
 */
#include "host/decoder/language_model.h"

#include <algorithm>
#include <cstring>

#include "host/store/cache_file.h"

namespace rozu::host::decoder {
namespace {

// Decoded cost of q, computed in libkkc's order so that sums agree bit for bit.
double decode_cost(std::uint16_t q) {
  const double min_cost = -8.0;
  // Code 0 gives zero and 65535 gives -8; 32768 gives about -4.00006. The product is formed before
  // the division, and folding -8/65535 into one constant could change the last bit.
  return q * min_cost / 65535;
}

std::uint16_t read_u16(const std::uint8_t* p) {
  std::uint16_t v;
  // Copying bytes avoids an unaligned or wrongly typed read; the value is taken in the host's byte
  // order.
  std::memcpy(&v, p, 2);
  return v;
}

// Turns marisa's exception into a false return, with the path and reason in `error`.
bool map_trie(marisa::Trie& trie, const std::string& path, std::string& error) {
  try {
    trie.mmap(path.c_str());
    return true;
  } catch (const marisa::Exception& e) {
    error = path + ": " + e.what();
    return false;
  }
}

std::optional<std::uint32_t> lookup_key(const marisa::Trie& trie, std::string_view key) {
  marisa::Agent agent;
  agent.set_query(key.data(), key.size());
  // Only a whole-key match counts. The agent refers to the caller's bytes, so `key` must stay
  // alive through the lookup.
  if (!trie.lookup(agent)) return std::nullopt;
  return static_cast<std::uint32_t>(agent.key().id());
}

}  // namespace

std::unique_ptr<LanguageModel> LanguageModel::open(const ModelOptions& options,
                                                   std::string& error) {
  std::unique_ptr<LanguageModel> m(new LanguageModel());
  const std::string base = options.model_dir + "/";
  if (!map_trie(m->unigram_trie_, base + "data.1gram.index", error) ||
      !map_trie(m->input_trie_, base + "data.input", error)) {
    return nullptr;
  }
  struct Mapping {
    store::MappedFile& file;
    const char* name;
    std::size_t record;
  };
  for (const Mapping& f :
       {Mapping{m->unigram_, "data.1gram", 6}, Mapping{m->bigram_, "data.2gram", 12},
        Mapping{m->trigram_, "data.3gram", 10}}) {
    auto mapped = store::MappedFile::open(base + f.name, error);
    if (!mapped) return nullptr;
    // A remainder means a cut-off record: 20 bytes of 6-byte records leave 2 over and are refused.
    if (mapped->size() % f.record != 0) {
      error = base + f.name + ": not a whole number of records";
      return nullptr;
    }
    f.file = std::move(*mapped);
  }
  const auto bos = lookup_key(m->unigram_trie_, "<s>");
  const auto eos = lookup_key(m->unigram_trie_, "</s>");
  if (!bos || !eos) {
    error = base + "data.1gram.index: no <s> or </s>";
    return nullptr;
  }
  m->bos_ = *bos;
  m->eos_ = *eos;

  // The same stamps go to the cache load, the build and the reload after saving, so all three
  // describe one state of the model files.
  ModelStamps stamps;
  for (std::size_t i = 0; i < kIndexedModelFiles.size(); ++i) {
    const auto stamp = store::stamp_of(base + kIndexedModelFiles[i]);
    if (!stamp) {
      error = base + kIndexedModelFiles[i] + ": cannot be read";
      return nullptr;
    }
    stamps[i] = *stamp;
  }
  // An option that is absent selects the default directory, while one set to an empty string turns
  // off both loading and saving.
  const std::string cache_dir = options.cache_dir ? *options.cache_dir : store::default_cache_dir();
  if (!cache_dir.empty()) {
    m->cache_path_ = cache_dir + "/model-" + store::cache_tag(options.model_dir) + ".index";
    if (auto cached = IndexImage::load(m->cache_path_, stamps)) {
      m->image_ = std::move(*cached);
      m->origin_ = IndexOrigin::kCache;
    }
  }
  if (m->origin_ != IndexOrigin::kCache) {
    if (options.notice != nullptr) options.notice->building();
    std::optional<IndexImage> built = IndexImage::build(
        {m->unigram_trie_, m->input_trie_, m->unigram_, m->bigram_, m->trigram_}, stamps);
    // Building read all of data.2gram and data.3gram; decoding reads little of them.
    m->bigram_.drop_pages();
    m->trigram_.drop_pages();
    // Use the saved file rather than the heap copy, so the pages are shared and reclaimable;
    // the heap copy goes first, so that the two are never held at once.
    if (!m->cache_path_.empty() && built->save(m->cache_path_)) {
      built.reset();
      if (auto saved = IndexImage::load(m->cache_path_, stamps)) {
        m->image_ = std::move(*saved);
        m->origin_ = IndexOrigin::kBuiltAndSaved;
      }
    }
    if (m->origin_ != IndexOrigin::kBuiltAndSaved) {
      // The heap copy is already gone if saving worked but loading the saved file did not, so the
      // index is built a second time. With no cache path, or after a failed save, the first build
      // is still here.
      if (!built) {
        built = IndexImage::build(
            {m->unigram_trie_, m->input_trie_, m->unigram_, m->bigram_, m->trigram_}, stamps);
      }
      m->image_ = std::move(*built);
      m->origin_ = IndexOrigin::kBuiltInMemory;
    }
  }
  // One entry for each 16-bit value, so a stored code can index the table without a range check.
  m->costs_.resize(65536);
  for (std::size_t q = 0; q < m->costs_.size(); ++q)
    m->costs_[q] = decode_cost(static_cast<std::uint16_t>(q));
  return m;
}

// `at` is a byte offset inside the 6-byte record and may be at most 4. For word 3 and `at` 2 the
// code is read from bytes 20 and 21. A word past the table yields 0.
double LanguageModel::unigram_field(std::uint32_t word, std::size_t at) const {
  const std::size_t offset = std::size_t{word} * 6;
  if (offset + 6 > unigram_.size()) return 0;
  return costs_[read_u16(unigram_.data() + offset + at)];
}

BigramId LanguageModel::find_bigram(std::uint32_t previous, std::uint32_t next) const {
  const auto& ix = image_.index();
  // The run's end is read from the next entry, so the offsets hold one more entry than there are
  // words.
  if (previous + std::size_t{1} >= ix.bigram_offsets.size()) return kNoBigram;
  const std::uint32_t* first = ix.bigram_next.data() + ix.bigram_offsets[previous];
  const std::uint32_t* last = ix.bigram_next.data() + ix.bigram_offsets[previous + 1];
  // The binary search relies on each run being in ascending order. If a run starts at 100 and
  // `next` is its third entry, the id is 102.
  const std::uint32_t* it = std::lower_bound(first, last, next);
  if (it == last || *it != next) return kNoBigram;
  return static_cast<BigramId>(it - ix.bigram_next.data());
}

bool LanguageModel::find_trigram(BigramId context, std::uint32_t next, double& cost) const {
  const auto& ix = image_.index();
  // Here too the following entry marks the end of the trigram run, so the last element of
  // bigram_values serves only as an end. `cost` is left untouched when false is returned.
  if (context + std::size_t{1} >= ix.bigram_values.size()) return false;
  const std::uint32_t* first = ix.trigram_next.data() + ix.bigram_values[context].trigram_first;
  const std::uint32_t* last = ix.trigram_next.data() + ix.bigram_values[context + 1].trigram_first;
  const std::uint32_t* it = std::lower_bound(first, last, next);
  if (it == last || *it != next) return false;
  cost = costs_[ix.trigram_costs[static_cast<std::size_t>(it - ix.trigram_next.data())]];
  return true;
}

LanguageModel::Successors LanguageModel::bigram_successors(std::uint32_t previous) const {
  const auto& ix = image_.index();
  if (previous + std::size_t{1} >= ix.bigram_offsets.size()) return {};
  const std::size_t first = ix.bigram_offsets[previous];
  const std::size_t n = ix.bigram_offsets[previous + 1] - first;
  const std::size_t skip = ix.skip_offsets[previous];
  // The spans point into the index image and stay valid only as long as it does. Entry i of the
  // run has the bigram id `first` + i.
  return {ix.bigram_next.subspan(first, n), ix.bigram_values.subspan(first, n),
          static_cast<BigramId>(first),
          ix.skips.subspan(skip, ix.skip_offsets[previous + 1] - skip)};
}

LanguageModel::TrigramSuccessors LanguageModel::find_lone_trigrams(BigramId context) const {
  const auto& ix = image_.index();
  // lone_contexts is sorted, and a context's position in it selects its run: offsets 7 and 9 give
  // entries 7 and 8 of both the words and their costs. An unlisted context gives empty spans.
  const auto it = std::lower_bound(ix.lone_contexts.begin(), ix.lone_contexts.end(), context);
  if (it == ix.lone_contexts.end() || *it != context) return {};
  const auto i = static_cast<std::size_t>(it - ix.lone_contexts.begin());
  const std::size_t first = ix.lone_offsets[i];
  const std::size_t n = ix.lone_offsets[i + 1] - first;
  return {ix.lone_next.subspan(first, n), ix.lone_costs.subspan(first, n)};
}

std::optional<std::uint32_t> LanguageModel::find_word(std::string_view reading,
                                                      std::string_view surface) const {
  std::string key;
  key.reserve(reading.size() + 1 + surface.size());
  // Trie keys have the form reading, slash, surface, which reading() takes apart again.
  key.append(reading).append(1, '/').append(surface);
  return lookup_key(unigram_trie_, key);
}

std::string_view LanguageModel::surface(std::uint32_t word) const {
  const auto& ix = image_.index();
  // An unknown id gives an empty view; otherwise the view borrows from the index image.
  if (word + std::size_t{1} >= ix.surface_offsets.size()) return {};
  return ix.surfaces.substr(ix.surface_offsets[word],
                            ix.surface_offsets[word + 1] - ix.surface_offsets[word]);
}

std::string LanguageModel::reading(std::uint32_t word) const {
  // marisa throws on an id outside the trie, so the range is checked first.
  if (word >= unigram_trie_.num_keys()) return {};
  marisa::Agent agent;
  agent.set_query(std::size_t{word});
  unigram_trie_.reverse_lookup(agent);
  const std::string_view key(agent.key().ptr(), agent.key().length());
  const auto slash = key.find('/');
  // The key's bytes belong to the agent, so the reading is copied out before it goes. The cut is
  // at the first slash, which lets a surface contain one; a key without any, such as <s>, has an
  // empty reading.
  return slash == std::string_view::npos ? std::string() : std::string(key.substr(0, slash));
}

}  // namespace rozu::host::decoder
