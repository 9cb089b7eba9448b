/*
 * Derives look-up tables from the model's tries and n-gram records and keeps them as one flat
 * image: a header, then sections whose places follow from the header's counts alone. An image is
 * either built in memory or mapped from a cache file, and both ways end in attach(), which checks
 * the shape and points the index's spans into the bytes. Building counts first, then places, fills
 * and sorts the lists, adds the lone trigrams, and seals the image last, since the check value
 * covers all of it. Saving writes those same bytes, so a change of layout or meaning needs a new
 * kVersion.
 */
#include "host/decoder/model_index.h"

#include <marisa.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <numeric>
#include <utility>

#include "host/store/cache_file.h"
#include "host/text/double_array.h"

namespace rozu::host::decoder {
namespace {

constexpr char kMagic[8] = {'R', 'O', 'Z', 'U', 'L', 'M', 'I', 'X'};
// 10: the readings as a double array too.
constexpr std::uint32_t kVersion = 10;

// Copied to and from the image as raw bytes, so the order and width of these fields are part of
// the cache format.
struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t checksum;  // image_checksum of the whole image, this field counted as zero
  // Two numbers for each model file: file i has its size at 2 * i and its modification time at 2 *
  // i + 1.
  std::int64_t stamps[2 * kIndexedModelFiles.size()];
  std::uint32_t readings;
  std::uint32_t reading_words;
  std::uint32_t words;
  std::uint32_t surface_bytes;
  std::uint32_t bigrams;
  std::uint32_t trigrams;
  std::uint32_t skips;
  std::uint32_t lone_contexts;
  std::uint32_t lone_trigrams;
  std::uint32_t reading_array_units;
};

// Byte offsets of the sections of an image with the header's counts.
struct Layout {
  std::size_t reading_array, reading_offsets, reading_words, surface_offsets, surfaces,
      bigram_offsets, bigram_next, bigram_values, skip_offsets, skips, trigram_next, trigram_costs,
      lone_flags, lone_contexts, lone_offsets, lone_next, lone_costs, total;
};

// Rounded up to whole 64-bit words: 64 bigrams need one, 65 need two.
std::size_t lone_flag_words(std::uint32_t bigrams) { return (std::size_t{bigrams} + 63) / 64; }

// The order of the place() calls is the format, shared by writing and reading. Sections sized by
// the lone counts come last, so setting those counts later moves nothing before them. Counts are
// widened to size_t before they are multiplied or given their extra entry, as 32 bits could
// overflow.
Layout layout_of(const Header& h) {
  Layout l{};
  store::ImageLayout layout(sizeof(Header));
  auto place = [&layout](std::size_t bytes) { return layout.place(bytes); };
  l.reading_array = place(sizeof(DoubleArrayUnit) * std::size_t{h.reading_array_units});
  l.reading_offsets = place(4 * (std::size_t{h.readings} + 1));
  l.reading_words = place(sizeof(ReadingWord) * std::size_t{h.reading_words});
  l.surface_offsets = place(4 * (std::size_t{h.words} + 1));
  l.surfaces = place(h.surface_bytes);
  l.bigram_offsets = place(4 * (std::size_t{h.words} + 1));
  l.bigram_next = place(4 * std::size_t{h.bigrams});
  // The one entry more than there are bigrams closes the last one's trigram list: the list of b
  // runs from values[b].trigram_first up to values[b + 1].trigram_first.
  l.bigram_values = place(sizeof(BigramValue) * (std::size_t{h.bigrams} + 1));
  l.skip_offsets = place(4 * (std::size_t{h.words} + 1));
  l.skips = place(4 * std::size_t{h.skips});
  l.trigram_next = place(4 * std::size_t{h.trigrams});
  l.trigram_costs = place(2 * std::size_t{h.trigrams});
  l.lone_flags = place(8 * lone_flag_words(h.bigrams));
  l.lone_contexts = place(4 * std::size_t{h.lone_contexts});
  l.lone_offsets = place(4 * (std::size_t{h.lone_contexts} + 1));
  l.lone_next = place(4 * std::size_t{h.lone_trigrams});
  l.lone_costs = place(2 * std::size_t{h.lone_trigrams});
  l.total = layout.total();
  return l;
}

// Copied rather than cast, because the packed records leave fields unaligned: in 10-byte trigram
// records the second one's context lies at byte 14. The value is taken in the machine's own byte
// order.
std::uint32_t read_u32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint16_t read_u16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// A check value (image_check_value) folded to the 32 bits of the header's field.
std::uint32_t folded(std::uint64_t v) { return static_cast<std::uint32_t>(v ^ (v >> 32)); }

std::uint32_t image_checksum(std::span<const std::uint8_t> bytes) {
  return folded(store::image_check_value(bytes, sizeof(Header), offsetof(Header, checksum),
                                         sizeof(Header::checksum)));
}

void fill_stamps(Header& h, const ModelStamps& stamps) {
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    h.stamps[2 * i] = static_cast<std::int64_t>(stamps[i].size);
    h.stamps[2 * i + 1] = stamps[i].mtime_ns;
  }
}

// Offsets of a CSR list from per-key counts.
std::vector<std::uint32_t> offsets_from_counts(const std::vector<std::uint32_t>& counts) {
  // Counts 2, 0, 3 give offsets 0, 2, 2, 5: key k owns the entries from offsets[k] up to offsets[k
  // + 1], and a key without entries has two equal offsets.
  std::vector<std::uint32_t> offsets(counts.size() + 1, 0);
  std::partial_sum(counts.begin(), counts.end(), offsets.begin() + 1);
  return offsets;
}

// Finds the lone trigrams of a finished image and appends their sections to it (memory holds
// the image; its capacity should allow for them), with their counts in the header.
void add_lone_trigrams(std::vector<std::uint64_t>& memory, Header& h) {
  // The lone counts are still zero here, which does not matter for the earlier sections read
  // below. These pointers hold only until the resize further down.
  Layout l = layout_of(h);
  const auto* base = reinterpret_cast<const std::uint8_t*>(memory.data());
  const auto* bigram_offsets = reinterpret_cast<const std::uint32_t*>(base + l.bigram_offsets);
  const auto* bigram_next = reinterpret_cast<const std::uint32_t*>(base + l.bigram_next);
  const auto* values = reinterpret_cast<const BigramValue*>(base + l.bigram_values);
  const auto* trigram_next = reinterpret_cast<const std::uint32_t*>(base + l.trigram_next);
  const auto* trigram_costs = reinterpret_cast<const std::uint16_t*>(base + l.trigram_costs);
  std::vector<std::uint64_t> flags(lone_flag_words(h.bigrams), 0);
  std::vector<std::uint32_t> contexts;
  std::vector<std::uint32_t> offsets{0};
  std::vector<std::uint32_t> next;
  std::vector<std::uint16_t> costs;
  for (std::uint32_t b = 0; b < h.bigrams; ++b) {
    const std::uint32_t last = bigram_next[b];  // the context's second word
    // For a context (A, B) this is the list of bigrams after B; a trigram (A, B, C) is lone when C
    // is not in it. A second word outside the model gets an empty range, which makes all trigrams
    // of that context lone.
    const std::uint32_t* first = bigram_next + (last < h.words ? bigram_offsets[last] : 0);
    const std::uint32_t* end = bigram_next + (last < h.words ? bigram_offsets[last + 1] : 0);
    const std::size_t before = next.size();
    // Both lists ascend: each search starts where the last one ended.
    for (std::uint32_t t = values[b].trigram_first; t < values[b + 1].trigram_first; ++t) {
      first = std::lower_bound(first, end, trigram_next[t]);
      // The search position stays on the match, so a repeated next word would find it again.
      if (first != end && *first == trigram_next[t]) continue;
      next.push_back(trigram_next[t]);
      costs.push_back(trigram_costs[t]);
    }
    // Only contexts with lone trigrams get an entry, which keeps contexts and offsets short;
    // contexts comes out ascending because b does.
    if (next.size() == before) continue;
    // Bigram 130 sets bit 2 of word 2, the bit that LanguageModel::lone_trigrams tests before it
    // searches at all.
    flags[b / 64] |= std::uint64_t{1} << (b % 64);
    contexts.push_back(b);
    offsets.push_back(static_cast<std::uint32_t>(next.size()));
  }
  h.lone_contexts = static_cast<std::uint32_t>(contexts.size());
  h.lone_trigrams = static_cast<std::uint32_t>(next.size());
  // The new sections go after the others, which keep their places.
  l = layout_of(h);
  // Growing may move the memory, so the output pointer is taken afresh afterwards. Dividing by 8
  // counts on a total that is a multiple of 8.
  memory.resize(l.total / 8, 0);
  auto* out = reinterpret_cast<std::uint8_t*>(memory.data());
  // The header copied in earlier still had zero lone counts, so it is written again.
  std::memcpy(out, &h, sizeof h);
  store::put_section(out, l.lone_flags, flags);
  store::put_section(out, l.lone_contexts, contexts);
  store::put_section(out, l.lone_offsets, offsets);
  store::put_section(out, l.lone_next, next);
  store::put_section(out, l.lone_costs, costs);
}

}  // namespace

// Works through readings, surfaces, bigrams and trigrams in turn, since trigrams can be placed
// only once each bigram has its final position. Bigrams whose previous word is outside the unigram
// trie are left out, and with them the trigrams that have such a bigram as context.
IndexImage IndexImage::build(const IndexSources& src, const ModelStamps& stamps) {
  const auto words = static_cast<std::uint32_t>(src.unigram_trie.num_keys());
  const auto readings = static_cast<std::uint32_t>(src.input_trie.num_keys());

  // Each reading's words, in the order of a predictive search on "reading/".
  std::vector<std::uint32_t> reading_offsets{0};
  std::vector<ReadingWord> reading_words;
  std::vector<std::pair<std::string, std::uint32_t>> reading_keys;
  reading_keys.reserve(readings);
  marisa::Agent agent;
  marisa::Agent words_agent;
  std::string query;
  for (std::uint32_t r = 0; r < readings; ++r) {
    agent.set_query(std::size_t{r});
    src.input_trie.reverse_lookup(agent);
    query.assign(agent.key().ptr(), agent.key().length());
    // Stored before the slash is added: the double array must match bare readings in the text.
    reading_keys.emplace_back(query, r);
    // The slash ends the reading, so "ka" finds the words under "ka/" but not those under "kana/".
    query += '/';
    words_agent.set_query(query.data(), query.size());
    // Each call yields one more key, until the search returns false; the key's id serves as the
    // word number.
    while (src.unigram_trie.predictive_search(words_agent)) {
      const auto w = static_cast<std::uint32_t>(words_agent.key().id());
      // Unigram records take six bytes, of which the first two 16-bit fields are read here: word 5
      // starts at byte 30.
      const std::size_t at = 6 * std::size_t{w};
      // (A word past the end of data.1gram costs nothing, as LanguageModel reads it.)
      if (at + 6 > src.unigram.size()) {
        reading_words.push_back({w, 0, 0});
      } else {
        reading_words.push_back(
            {w, read_u16(src.unigram.data() + at), read_u16(src.unigram.data() + at + 2)});
      }
    }
    // Pushed for a reading without words too, so that entry r always belongs to reading r.
    reading_offsets.push_back(static_cast<std::uint32_t>(reading_words.size()));
  }

  // The readings again, for the look-ups at every character, valued by their ids in data.input's
  // trie. (A trie of them can always be built: they are unique, and their ids small.)
  std::vector<DoubleArrayUnit> reading_array =
      DoubleArray::build(std::move(reading_keys)).value_or(std::vector<DoubleArrayUnit>{});
  reading_keys = {};

  // Surfaces: the part of "reading/surface" after the slash.
  std::vector<std::uint32_t> surface_offsets{0};
  std::string surfaces;
  for (std::uint32_t w = 0; w < words; ++w) {
    agent.set_query(std::size_t{w});
    src.unigram_trie.reverse_lookup(agent);
    std::string_view key(agent.key().ptr(), agent.key().length());
    const auto slash = key.find('/');
    // A key without a slash is a surface as a whole. Otherwise the surface ends at the next slash,
    // if there is one: "a/b/c" gives "b".
    if (slash != std::string_view::npos) {
      key.remove_prefix(slash + 1);
      key = key.substr(0, key.find('/'));
    }
    surfaces += key;
    surface_offsets.push_back(static_cast<std::uint32_t>(surfaces.size()));
  }

  // Bigram records (u32 next, u32 previous, u16 cost, u16 backoff) by previous word, and
  // trigram records (u32 next, u32 bigram record of the context, u16 cost) by the context's
  // position: counted first, then written straight into the image and sorted key by key, so
  // that building needs little more memory than the image itself.
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // The division ignores an incomplete record at the end of the file.
  const auto records = static_cast<std::uint32_t>(src.bigram.size() / 12);
  std::vector<std::uint32_t> counts(words, 0);
  for (std::uint32_t b = 0; b < records; ++b) {
    const std::uint32_t previous = read_u32(src.bigram.data() + 12 * std::size_t{b} + 4);
    // The filling pass below must apply this same test, or it would write more entries than were
    // counted.
    if (previous < words) ++counts[previous];
  }
  std::vector<std::uint32_t> bigram_offsets = offsets_from_counts(counts);
  const std::uint32_t bigrams = bigram_offsets.back();
  // Each bigram's position, by its record; then the record at each position.
  std::vector<std::uint32_t> position(records, kNone);
  // The inverse of position for the bigrams kept: if record 7 ends up at position 3, then
  // record_at[3] is 7 and position[7] is 3.
  std::vector<std::uint32_t> record_at(bigrams);
  {
    // The next free slot of each previous word, starting at the head of its list; the closing
    // offset is not needed.
    std::vector<std::uint32_t> fill(bigram_offsets.begin(), bigram_offsets.end() - 1);
    for (std::uint32_t b = 0; b < records; ++b) {
      const std::uint32_t previous = read_u32(src.bigram.data() + 12 * std::size_t{b} + 4);
      if (previous < words) record_at[fill[previous]++] = b;
    }
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> scratch;
  for (std::uint32_t w = 0; w < words; ++w) {
    const std::uint32_t from = bigram_offsets[w];
    const std::uint32_t to = bigram_offsets[w + 1];
    scratch.clear();
    for (std::uint32_t i = from; i < to; ++i) {
      // Pairs sort by next word first and by record number second, so equal next words keep their
      // order in the file.
      scratch.emplace_back(read_u32(src.bigram.data() + 12 * std::size_t{record_at[i]}),
                           record_at[i]);
    }
    std::sort(scratch.begin(), scratch.end());
    for (std::uint32_t i = from; i < to; ++i) {
      record_at[i] = scratch[i - from].second;
      // Set only after sorting, when the place is final; this position is the bigram's id from
      // here on.
      position[record_at[i]] = i;
    }
  }
  const auto trigram_records = src.trigram.size() / 10;
  auto context_of = [&](std::size_t t) {
    // Trigrams name their context by record number in the bigram file, which must be turned into
    // the sorted position. A number past the file, or the record of a bigram left out, gives
    // kNone.
    const std::uint32_t context = read_u32(src.trigram.data() + 10 * t + 4);
    return context < records ? position[context] : kNone;
  };
  // The same vector again, now counting trigrams for each bigram instead of bigrams for each word.
  counts.assign(bigrams, 0);
  for (std::size_t t = 0; t < trigram_records; ++t) {
    const std::uint32_t at = context_of(t);
    if (at != kNone) ++counts[at];
  }

  std::vector<std::uint32_t> skip_offsets{0};
  std::vector<std::uint32_t> skips;
  for (std::uint32_t w = 0; w < words; ++w) {
    const std::uint32_t from = bigram_offsets[w];
    const std::uint32_t to = bigram_offsets[w + 1];
    // Short lists get no skips. A long one gets its first next word and then every kSkipStride-th
    // one, exactly the number that attach() demands.
    if (to - from >= kSkipMinimum) {
      for (std::uint32_t i = from; i < to; i += kSkipStride) {
        skips.push_back(read_u32(src.bigram.data() + 12 * std::size_t{record_at[i]}));
      }
    }
    // Words without skips repeat the offset, which keeps the list at one entry per word plus one.
    skip_offsets.push_back(static_cast<std::uint32_t>(skips.size()));
  }

  // Zeroed, so the lone counts stay at zero until add_lone_trigrams() sets them.
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kVersion;
  fill_stamps(h, stamps);
  h.readings = readings;
  h.reading_array_units = static_cast<std::uint32_t>(reading_array.size());
  h.reading_words = static_cast<std::uint32_t>(reading_words.size());
  h.words = words;
  h.surface_bytes = static_cast<std::uint32_t>(surfaces.size());
  h.bigrams = bigrams;
  h.skips = static_cast<std::uint32_t>(skips.size());
  // The sum of the trigrams kept, which can be smaller than the number of records in the file.
  h.trigrams = std::accumulate(counts.begin(), counts.end(), std::uint32_t{0});
  const Layout l = layout_of(h);

  IndexImage image;
  // Room for the lone trigrams too, which can be at most all of them and are found last; the
  // pages not written are never touched.
  image.memory_.reserve(
      (l.total + 16 * (std::size_t{h.bigrams} + 1) + 6 * std::size_t{h.trigrams} + 64) / 8);
  // Stays within the reserved room. A lone context adds 4 + 4 bytes and a lone trigram 4 + 2,
  // against the 16 and 6 reserved for each. The zeros also give gaps between sections a fixed
  // content, which matters because the check value covers them.
  image.memory_.assign(l.total / 8, 0);
  auto* base = reinterpret_cast<std::uint8_t*>(image.memory_.data());
  std::memcpy(base, &h, sizeof h);
  store::put_section(base, l.reading_array, reading_array);
  reading_array = {};
  store::put_section(base, l.reading_offsets, reading_offsets);
  store::put_section(base, l.reading_words, reading_words);
  store::put_section(base, l.surface_offsets, surface_offsets);
  if (!surfaces.empty()) std::memcpy(base + l.surfaces, surfaces.data(), surfaces.size());
  store::put_section(base, l.bigram_offsets, bigram_offsets);
  store::put_section(base, l.skip_offsets, skip_offsets);
  store::put_section(base, l.skips, skips);

  auto* bigram_next = reinterpret_cast<std::uint32_t*>(base + l.bigram_next);
  auto* values = reinterpret_cast<BigramValue*>(base + l.bigram_values);
  // First the running sum of the counts, so fill[i] is where the trigrams of bigram i begin; the
  // trigram pass then uses it as the next free slot.
  std::vector<std::uint32_t> fill(std::size_t{bigrams} + 1, 0);
  for (std::uint32_t i = 0; i < bigrams; ++i) {
    const std::uint8_t* rec = src.bigram.data() + 12 * std::size_t{record_at[i]};
    bigram_next[i] = read_u32(rec);
    // The start must be stored now, because the trigram pass moves fill[i] on.
    values[i] = {read_u16(rec + 8), read_u16(rec + 10), fill[i]};
    fill[i + 1] = fill[i] + counts[i];
  }
  // The closing entry holds no bigram; only its trigram_first, the number of all trigrams,
  // matters.
  values[bigrams] = {0, 0, fill[bigrams]};
  record_at = {};
  counts = {};

  auto* trigram_next = reinterpret_cast<std::uint32_t*>(base + l.trigram_next);
  auto* trigram_costs = reinterpret_cast<std::uint16_t*>(base + l.trigram_costs);
  for (std::size_t t = 0; t < trigram_records; ++t) {
    const std::uint32_t context = context_of(t);
    // Skipped just as in the counting pass, so each context's list fills exactly the slots counted
    // for it.
    if (context == kNone) continue;
    const std::uint8_t* rec = src.trigram.data() + 10 * t;
    const std::uint32_t at = fill[context]++;
    trigram_next[at] = read_u32(rec);
    trigram_costs[at] = read_u16(rec + 8);
  }
  for (std::uint32_t b = 0; b < bigrams; ++b) {
    const std::uint32_t from = values[b].trigram_first;
    const std::uint32_t to = values[b + 1].trigram_first;
    // Looks for a neighbour that does not rise. Equal ones count too: 4, 9, 9 goes on to the sort,
    // which then orders the two nines by their encoded cost.
    if (std::adjacent_find(trigram_next + from, trigram_next + to, std::greater_equal<>()) ==
        trigram_next + to) {
      continue;  // already in order, as most are
    }
    scratch.clear();
    for (std::uint32_t i = from; i < to; ++i)
      scratch.emplace_back(trigram_next[i], trigram_costs[i]);
    std::sort(scratch.begin(), scratch.end());
    for (std::uint32_t i = from; i < to; ++i) {
      trigram_next[i] = scratch[i - from].first;
      // Loses nothing: the value came from 16 bits and was widened only to share the scratch
      // pairs.
      trigram_costs[i] = static_cast<std::uint16_t>(scratch[i - from].second);
    }
  }
  // The order matters from here on. Finding lone trigrams needs both lists sorted and may move the
  // memory, the seal must cover the added sections, and the spans may be set only once the memory
  // stays put.
  add_lone_trigrams(image.memory_, h);
  seal({reinterpret_cast<std::uint8_t*>(image.memory_.data()), layout_of(h).total});
  image.attach({reinterpret_cast<const std::uint8_t*>(image.memory_.data()), layout_of(h).total},
               nullptr);
  return image;
}

// Gives nothing when the file cannot be opened, when its format, stamps or shape do not fit, or
// when its check value differs.
std::optional<IndexImage> IndexImage::load(const std::string& path, const ModelStamps& stamps) {
  auto file = store::open_cache(path);
  if (!file) return std::nullopt;
  IndexImage image;
  // The image must own the mapping before attach() runs, because the spans of the index point into
  // it.
  image.file_ = std::move(*file);
  // A cache file is trusted only as the image it was written from. Its shape is checked while
  // other threads take its check value, whose reading gives the pages back, so that only those
  // the look-ups touch stay mapped.
  bool shaped = false;
  const std::uint64_t value = image.file_.check_value(
      sizeof(Header), offsetof(Header, checksum), sizeof(Header::checksum), [&] {
        shaped = image.attach({image.file_.data(), image.file_.size()}, &stamps);
      });
  // Comes before the copy of the header: a file too short to hold one has already failed in
  // attach().
  if (!shaped) return std::nullopt;
  Header h;
  std::memcpy(&h, image.file_.data(), sizeof h);
  if (h.checksum != folded(value)) return std::nullopt;
  return image;
}

// Checks an image and, only if every check passes, takes it as this object's index; on failure
// bytes_ and index_ stay as they were. Nothing is copied, so the bytes must live as long as the
// index is used. Without stamps, the comparison with the model files is left out.
bool IndexImage::attach(std::span<const std::uint8_t> bytes, const ModelStamps* stamps) {
  if (bytes.size() < sizeof(Header)) return false;
  Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion) return false;
  if (stamps != nullptr) {
    Header expected{};
    fill_stamps(expected, *stamps);
    // Sizes and times must be equal, not merely no newer, so a model file replaced by an older one
    // also rules the cache out.
    if (std::memcmp(h.stamps, expected.stamps, sizeof h.stamps) != 0) return false;
  }
  const Layout l = layout_of(h);
  // Must come before any section is read: the counts are taken from the bytes themselves, and only
  // a matching total shows that the sections they describe fit inside.
  if (l.total != bytes.size()) return false;
  const std::uint8_t* base = bytes.data();
  auto u32s = [base](std::size_t at, std::size_t n) {
    return std::span<const std::uint32_t>(reinterpret_cast<const std::uint32_t*>(base + at), n);
  };
  ModelIndex ix;
  ix.reading_array = DoubleArray(std::span<const DoubleArrayUnit>(
      reinterpret_cast<const DoubleArrayUnit*>(base + l.reading_array), h.reading_array_units));
  ix.reading_offsets = u32s(l.reading_offsets, std::size_t{h.readings} + 1);
  ix.reading_words = std::span<const ReadingWord>(
      reinterpret_cast<const ReadingWord*>(base + l.reading_words), h.reading_words);
  ix.surface_offsets = u32s(l.surface_offsets, std::size_t{h.words} + 1);
  ix.surfaces = std::string_view(reinterpret_cast<const char*>(base + l.surfaces), h.surface_bytes);
  ix.bigram_offsets = u32s(l.bigram_offsets, std::size_t{h.words} + 1);
  ix.bigram_next = u32s(l.bigram_next, h.bigrams);
  ix.skip_offsets = u32s(l.skip_offsets, std::size_t{h.words} + 1);
  ix.skips = u32s(l.skips, h.skips);
  ix.bigram_values = std::span<const BigramValue>(
      reinterpret_cast<const BigramValue*>(base + l.bigram_values), std::size_t{h.bigrams} + 1);
  ix.trigram_next = u32s(l.trigram_next, h.trigrams);
  ix.trigram_costs = std::span<const std::uint16_t>(
      reinterpret_cast<const std::uint16_t*>(base + l.trigram_costs), h.trigrams);
  ix.lone_flags = std::span<const std::uint64_t>(
      reinterpret_cast<const std::uint64_t*>(base + l.lone_flags), lone_flag_words(h.bigrams));
  ix.lone_contexts = u32s(l.lone_contexts, h.lone_contexts);
  ix.lone_offsets = u32s(l.lone_offsets, std::size_t{h.lone_contexts} + 1);
  ix.lone_next = u32s(l.lone_next, h.lone_trigrams);
  ix.lone_costs = std::span<const std::uint16_t>(
      reinterpret_cast<const std::uint16_t*>(base + l.lone_costs), h.lone_trigrams);
  // The offsets must stay inside their lists, or a look-up would run off the image.
  auto closed = [](std::span<const std::uint32_t> offsets, std::size_t n) {
    // A start of 0, an end of n and no step down together keep every offset within 0 to n: 0, 2,
    // 2, 5 passes for n = 5, while 0, 6, 5 fails. There is always a front, as each of these lists
    // has at least one entry.
    return offsets.front() == 0 && offsets.back() == n &&
           std::is_sorted(offsets.begin(), offsets.end());
  };
  if (!closed(ix.reading_offsets, h.reading_words) ||
      !closed(ix.surface_offsets, h.surface_bytes) || !closed(ix.bigram_offsets, h.bigrams) ||
      !closed(ix.skip_offsets, h.skips) || !closed(ix.lone_offsets, h.lone_trigrams) ||
      !std::is_sorted(ix.lone_contexts.begin(), ix.lone_contexts.end()) ||
      (!ix.lone_contexts.empty() && ix.lone_contexts.back() >= h.bigrams) ||
      ix.bigram_values.front().trigram_first != 0 ||
      ix.bigram_values.back().trigram_first != h.trigrams ||
      !std::is_sorted(ix.bigram_values.begin(), ix.bigram_values.end(),
                      [](const BigramValue& a, const BigramValue& b) {
                        // Only the trigram starts are compared, since they serve as offsets here;
                        // costs and backoffs follow no order.
                        return a.trigram_first < b.trigram_first;
                      })) {
    return false;
  }
  for (const ReadingWord& w : ix.reading_words) {
    // A word number is an index into lists with one entry per word, so a larger one would read
    // past them.
    if (w.word >= h.words) return false;
  }
  // Each long list's skips, one for each stride of it.
  for (std::uint32_t w = 0; w < h.words; ++w) {
    // Cannot wrap below zero, as the offsets were found ascending above.
    const std::uint32_t n = ix.bigram_offsets[w + 1] - ix.bigram_offsets[w];
    // Rounded up, because a last partial stride has a skip as well: a long list of 2 * kSkipStride
    // + 1 entries has three, at 0, kSkipStride and 2 * kSkipStride.
    const std::uint32_t expected = n >= kSkipMinimum ? (n + kSkipStride - 1) / kSkipStride : 0;
    if (ix.skip_offsets[w + 1] - ix.skip_offsets[w] != expected) return false;
  }
  bytes_ = bytes;
  index_ = ix;
  return true;
}

// Computes the check value afresh and compares it with the stored one; it looks at neither magic,
// version nor shape, which are left to attach(). Bytes too short for a header count as not sealed.
bool IndexImage::sealed(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof(Header)) return false;
  Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  return h.checksum == image_checksum(bytes);
}

// Must be the last write to the image, as any later change would make the stored value wrong.
// Bytes too short for a header are left alone.
void IndexImage::seal(std::span<std::uint8_t> bytes) {
  if (bytes.size() < sizeof(Header)) return;
  // The field itself counts as zero in the sum, so storing the result does not alter it, and
  // sealing twice gives the same value.
  const std::uint32_t checksum = image_checksum(bytes);
  std::memcpy(bytes.data() + offsetof(Header, checksum), &checksum, sizeof checksum);
}

// Writes the bytes that attach() accepted, so the image must have been built or loaded first.
bool IndexImage::save(const std::string& path) const { return store::save_cache(path, bytes_); }

}  // namespace rozu::host::decoder
