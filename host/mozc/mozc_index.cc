#include "host/mozc/mozc_index.h"

#include <marisa/iostream.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <tuple>

#include "host/mozc/connection_matrix.h"
#include "host/mozc/data_set.h"
#include "host/mozc/system_dictionary.h"
#include "host/store/cache_file.h"
#include "host/text/double_array.h"
#include "host/text/utf8.h"

namespace rozu::host::mozc {

using store::image_check_value;
using store::ImageLayout;
using store::put_section;
namespace {

constexpr char kMagic[8] = {'R', 'O', 'Z', 'U', 'M', 'O', 'Z', 'C'};
// 2: the check value covers the whole image; 3: it is taken over chunks; 5: the readings as a
// double array too.
constexpr std::uint32_t kVersion = 5;

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t header_bytes;
  std::int64_t stamp_size;
  std::int64_t stamp_mtime_ns;
  std::uint64_t data_offset;
  std::uint64_t checksum;  // image_check_value of the whole image, this field counted as zero
  std::uint32_t id_count;
  std::uint32_t key_count;
  std::uint32_t entry_count;
  std::uint32_t surface_bytes;
  std::uint32_t symbol_count;
  std::uint32_t trie_bytes;
  std::uint16_t noun_id;
  std::uint16_t symbol_id;
  std::uint32_t max_key_chars;
  std::uint32_t spelling_corrections;
  std::uint16_t counter_id;  // kNoId where the data set has none
  std::uint16_t reserved;
  char data_version[16];
  std::uint32_t reading_array_units;  // of the double array
  std::uint32_t reserved2;
};
static_assert(sizeof(Header) == 112);

struct Layout {
  std::size_t costs, keys, entries, surfaces, symbols, trie, reading_array, total;
};

Layout layout_of(const Header& h) {
  Layout l{};
  ImageLayout layout(sizeof(Header));
  auto place = [&layout](std::size_t bytes) { return layout.place(bytes); };
  l.costs = place(2 * std::size_t{h.id_count} * h.id_count);
  l.keys = place(sizeof(KeyEntries) * std::size_t{h.key_count});
  l.entries = place(sizeof(Entry) * std::size_t{h.entry_count});
  l.surfaces = place(h.surface_bytes);
  l.symbols = place(sizeof(Symbol) * std::size_t{h.symbol_count});
  l.trie = place(h.trie_bytes);
  l.reading_array = place(sizeof(DoubleArrayUnit) * std::size_t{h.reading_array_units});
  l.total = layout.total();
  return l;
}

std::uint64_t checksum_of(std::span<const std::uint8_t> image) {
  return image_check_value(image, sizeof(Header), offsetof(Header, checksum),
                           sizeof(Header::checksum));
}

const std::span<const std::uint8_t>* required(const DataSetBlock& block, const char* name,
                                              std::string& error) {
  const DataSetSection* s = block.find(name);
  if (s == nullptr) {
    error = std::string("the data set has no section \"") + name + "\"";
    return nullptr;
  }
  return &s->bytes;
}

// The entries of one reading in the index's order (see KeyEntries), from the decoded ones.
struct Candidate {
  std::string_view surface;
  std::uint32_t text_offset;  // of the surface in the decoded text
  std::uint32_t first;        // the surface's first code point
  std::uint16_t lid, rid, cost;
  std::uint32_t order;  // in the data set
};

// The first code point of UTF-8 text (which the decoder made valid).
std::uint32_t first_code_point(std::string_view s) {
  std::size_t i = 0;
  return next_utf8(s, i).value_or(0);
}

// Orders c as KeyEntries says (`rest` is scratch); returns how many lead with distinct ids.
std::size_t order_entries(std::vector<Candidate>& c, std::vector<Candidate>& rest) {
  // One of each (surface, lid, rid): the cheapest.
  std::sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.surface, a.lid, a.rid, a.cost, a.order) <
           std::tie(b.surface, b.lid, b.rid, b.cost, b.order);
  });
  c.erase(std::unique(c.begin(), c.end(),
                      [](const Candidate& a, const Candidate& b) {
                        return a.surface == b.surface && a.lid == b.lid && a.rid == b.rid;
                      }),
          c.end());
  // The cheapest of each (lid, rid) first, by cost; the rest by first code point and surface.
  std::sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.lid, a.rid, a.cost, a.order) < std::tie(b.lid, b.rid, b.cost, b.order);
  });
  rest.clear();
  std::size_t leading = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i == 0 || c[i].lid != c[i - 1].lid || c[i].rid != c[i - 1].rid) {
      c[leading++] = c[i];
    } else {
      rest.push_back(c[i]);
    }
  }
  c.resize(leading);
  std::sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.order < b.order;
  });
  std::sort(rest.begin(), rest.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.first, a.surface, a.lid, a.rid, a.cost) <
           std::tie(b.first, b.surface, b.lid, b.rid, b.cost);
  });
  c.insert(c.end(), rest.begin(), rest.end());
  if (c.size() > 0xFFFF) {
    c.resize(0xFFFF);
  }
  return std::min(leading, c.size());
}

}  // namespace

void append_trie_char(std::string& out, std::uint32_t c) { append_utf8(out, swap_key_char(c)); }

std::string trie_form(std::string_view reading) {
  std::string out;
  for (std::size_t i = 0; i < reading.size();) {
    if (const auto c = next_utf8(reading, i)) {
      append_trie_char(out, *c);
    } else {
      out += reading[i++];  // not UTF-8: kept as it is
    }
  }
  return out;
}

void KeyedReading::assign(std::string_view reading) {
  offsets.clear();
  codes.clear();
  keyed.clear();
  keyed_offsets.clear();
  for (std::size_t i = 0; i < reading.size();) {
    offsets.push_back(i);
    keyed_offsets.push_back(keyed.size());
    if (const auto c = next_utf8(reading, i)) {
      codes.push_back(*c);
      append_trie_char(keyed, *c);
    } else {
      codes.push_back(0xFFFD);
      keyed += reading[i++];
    }
  }
  offsets.push_back(reading.size());
  keyed_offsets.push_back(keyed.size());
  keyed_char_at.assign(keyed.size() + 1, -1);
  for (std::size_t i = 0; i < keyed_offsets.size(); ++i)
    keyed_char_at[keyed_offsets[i]] = static_cast<int>(i);
}

std::optional<MozcIndexImage> MozcIndexImage::build(const MappedFile& data_file,
                                                    std::string& error) {
  auto block = find_data_set({data_file.data(), data_file.size()}, error);
  if (!block) {
    return std::nullopt;
  }
  const auto* conn_bytes = required(*block, "conn", error);
  const auto* dict_bytes = required(*block, "dict", error);
  const auto* pos_tokens = required(*block, "user_pos_token", error);
  const auto* pos_strings = required(*block, "user_pos_string", error);
  if (!conn_bytes || !dict_bytes || !pos_tokens || !pos_strings) {
    return std::nullopt;
  }
  auto conn = decode_connection(*conn_bytes, error);
  if (!conn) {
    return std::nullopt;
  }
  auto noun = find_user_pos_id(*pos_tokens, *pos_strings, "名詞", error);
  if (!noun) {
    return std::nullopt;
  }
  auto symbol = find_user_pos_id(*pos_tokens, *pos_strings, "記号", error);
  if (!symbol) {
    return std::nullopt;
  }
  // Counters (助数詞) are not needed: a data set without them has none.
  std::string no_counter;
  const auto counter = find_user_pos_id(*pos_tokens, *pos_strings, "助数詞", no_counter);
  if (*noun >= conn->size || *symbol >= conn->size) {
    error = "user parts of speech: id out of range";
    return std::nullopt;
  }
  std::vector<SymbolIds> symbols;
  const DataSetSection* symbol_tokens = block->find("symbol_token");
  const DataSetSection* symbol_strings = block->find("symbol_string");
  if (symbol_tokens != nullptr && symbol_strings != nullptr) {
    auto found = decode_symbol_ids(symbol_tokens->bytes, symbol_strings->bytes, conn->size, error);
    if (!found) {
      return std::nullopt;
    }
    symbols = std::move(*found);
  }
  auto dict = decode_dictionary(*dict_bytes, conn->size, error);
  if (!dict) {
    return std::nullopt;
  }
  std::string version;
  if (const DataSetSection* v = block->find("version")) {
    version.assign(v->bytes.begin(), v->bytes.end());
  }
  // Decoding read most of the data set; the rest of the build reads none of it.
  data_file.drop_pages();

  // Each reading's entries, their surfaces pooled, in the order of the readings; the trie of the
  // readings, whose key ids then index the entry ranges.
  std::vector<Entry> entries;
  entries.reserve(dict->entries.size());
  std::vector<KeyEntries> ranges;  // by reading, until the trie gives the key ids
  ranges.reserve(dict->key_count());
  marisa::Keyset keyset;
  std::vector<std::pair<std::string, std::uint32_t>> reading_keys;  // valued by the trie's ids
  reading_keys.reserve(dict->key_count());
  std::uint32_t max_key_chars = 0;
  {
    std::vector<Candidate> candidates, rest;
    for (std::size_t i = 0; i < dict->entries.size();) {
      const std::uint32_t k = dict->entries[i].key;
      candidates.clear();
      for (; i < dict->entries.size() && dict->entries[i].key == k; ++i) {
        const DecodedEntry& e = dict->entries[i];
        const std::string_view surface = dict->surface(e);
        candidates.push_back({surface, e.surface, first_code_point(surface), e.lid, e.rid, e.cost,
                              static_cast<std::uint32_t>(i)});
      }
      const std::size_t leading = order_entries(candidates, rest);
      ranges.push_back({static_cast<std::uint32_t>(entries.size()),
                        static_cast<std::uint16_t>(candidates.size()),
                        static_cast<std::uint16_t>(leading)});
      // Surfaces point into the decoded text for now.
      for (const Candidate& c : candidates) {
        entries.push_back({c.text_offset, c.first, static_cast<std::uint16_t>(c.surface.size()),
                           c.lid, c.rid, c.cost});
      }
      const std::string_view reading = dict->key(k);
      max_key_chars = std::max(max_key_chars, static_cast<std::uint32_t>(utf8_length(reading)));
      std::string key = trie_form(reading);
      keyset.push_back(key.data(), key.size());
      reading_keys.emplace_back(std::move(key), 0);
    }
  }
  // The surfaces the entries use, each once (entries share a surface where the data set does:
  // one of its surface trie, or a reading's own), in the order of the decoded text.
  std::string surfaces;
  {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> by_text(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      by_text[i] = {std::uint64_t{entries[i].surface} << 16 | entries[i].surface_bytes,
                    static_cast<std::uint32_t>(i)};
    }
    std::sort(by_text.begin(), by_text.end());
    std::uint64_t last = ~std::uint64_t{0};
    std::uint32_t pooled = 0;
    for (const auto& [text, i] : by_text) {
      if (text != last) {
        last = text;
        pooled = static_cast<std::uint32_t>(surfaces.size());
        surfaces.append(dict->text, text >> 16, text & 0xFFFF);
      }
      entries[i].surface = pooled;
    }
  }
  const std::size_t spelling_corrections = dict->spelling_corrections;
  dict.reset();

  std::string trie_bytes;
  std::vector<KeyEntries> keys(ranges.size());
  {
    marisa::Trie trie;
    try {
      trie.build(keyset, MARISA_HUGE_CACHE | 1);  // one trie: faster look-ups, a little larger
      std::ostringstream out;
      marisa::write(out, trie);
      trie_bytes = std::move(out).str();
    } catch (const marisa::Exception& e) {
      error = std::string("building the reading trie: ") + e.what();
      return std::nullopt;
    }
    if (trie.num_keys() != ranges.size()) {
      error = "the dictionary has a reading twice";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < keyset.size(); ++i) {
      keys[keyset[i].id()] = ranges[i];
      reading_keys[i].second = static_cast<std::uint32_t>(keyset[i].id());
    }
  }
  keyset.reset();
  ranges = {};
  auto reading_array = DoubleArray::build(std::move(reading_keys));
  if (!reading_array) {
    error = "the readings do not fit a double array";
    return std::nullopt;
  }

  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kVersion;
  h.header_bytes = sizeof(Header);
  h.stamp_size = static_cast<std::int64_t>(data_file.stamp().size);
  h.stamp_mtime_ns = data_file.stamp().mtime_ns;
  h.data_offset = block->offset;
  h.id_count = conn->size;
  h.key_count = static_cast<std::uint32_t>(keys.size());
  h.entry_count = static_cast<std::uint32_t>(entries.size());
  h.surface_bytes = static_cast<std::uint32_t>(surfaces.size());
  h.symbol_count = static_cast<std::uint32_t>(symbols.size());
  h.trie_bytes = static_cast<std::uint32_t>(trie_bytes.size());
  h.reading_array_units = static_cast<std::uint32_t>(reading_array->size());
  h.noun_id = *noun;
  h.symbol_id = *symbol;
  h.counter_id = counter && *counter < conn->size ? *counter : kNoId;
  h.max_key_chars = max_key_chars;
  h.spelling_corrections = static_cast<std::uint32_t>(spelling_corrections);
  for (std::size_t i = 0; i < std::min(version.size(), sizeof h.data_version - 1); ++i) {
    const char c = version[i];
    h.data_version[i] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  const Layout l = layout_of(h);

  MozcIndexImage image;
  image.memory_.assign(l.total / 8, 0);
  auto* base = reinterpret_cast<std::uint8_t*>(image.memory_.data());
  put_section(base, l.costs, conn->costs);
  conn.reset();
  put_section(base, l.keys, keys);
  keys = {};
  put_section(base, l.entries, entries);
  entries = {};
  if (!surfaces.empty()) {
    std::memcpy(base + l.surfaces, surfaces.data(), surfaces.size());
  }
  surfaces = {};
  std::vector<Symbol> symbol_table;
  for (const SymbolIds& s : symbols) {
    symbol_table.push_back({s.code, s.lid, s.rid});
  }
  put_section(base, l.symbols, symbol_table);
  std::memcpy(base + l.trie, trie_bytes.data(), trie_bytes.size());
  put_section(base, l.reading_array, *reading_array);
  std::memcpy(base, &h, sizeof h);
  seal({base, l.total});
  if (!image.attach({base, l.total}, nullptr)) {
    error = "the index just built does not check out";
    return std::nullopt;
  }
  return image;
}

std::optional<MozcIndexImage> MozcIndexImage::load(const std::string& path,
                                                   const FileStamp& stamp) {
  auto file = store::open_cache(path);
  if (!file) {
    return std::nullopt;
  }
  MozcIndexImage image;
  image.file_ = std::move(*file);
  // A cache file is trusted only as the image it was written from: the check value covers all of
  // it, the bulk too, as the trigram's index does, so that a damaged bulk is not left to the
  // bounds checks alone, which keep a forged image from reading out of bounds but not a damaged
  // one from converting otherwise. Its shape is checked while other threads take the value.
  bool shaped = false;
  const std::uint64_t value = image.file_.check_value(
      sizeof(Header), offsetof(Header, checksum), sizeof(Header::checksum), [&] {
        shaped = image.attach({image.file_.data(), image.file_.size()}, &stamp);
      });
  if (!shaped) {
    return std::nullopt;
  }
  Header h;
  std::memcpy(&h, image.file_.data(), sizeof h);
  if (h.checksum != value) {
    return std::nullopt;
  }
  return image;
}

bool MozcIndexImage::save(const std::string& path) const { return store::save_cache(path, bytes_); }

bool MozcIndexImage::sealed(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof(Header)) {
    return false;
  }
  Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  return h.checksum == checksum_of(bytes);
}

void MozcIndexImage::seal(std::span<std::uint8_t> bytes) {
  if (bytes.size() < sizeof(Header)) {
    return;
  }
  const std::uint64_t checksum = checksum_of(bytes);
  std::memcpy(bytes.data() + offsetof(Header, checksum), &checksum, sizeof checksum);
}

bool MozcIndexImage::attach(std::span<const std::uint8_t> bytes, const FileStamp* stamp) {
  if (bytes.size() < sizeof(Header)) {
    return false;
  }
  Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion ||
      h.header_bytes != sizeof(Header)) {
    return false;
  }
  if (stamp != nullptr && (h.stamp_size != static_cast<std::int64_t>(stamp->size) ||
                           h.stamp_mtime_ns != stamp->mtime_ns)) {
    return false;
  }
  if (h.id_count == 0 || h.id_count > kMaxIds || h.noun_id >= h.id_count ||
      h.symbol_id >= h.id_count || (h.counter_id >= h.id_count && h.counter_id != kNoId) ||
      h.data_version[sizeof h.data_version - 1] != '\0') {
    return false;
  }
  const Layout l = layout_of(h);
  if (l.total != bytes.size()) {
    return false;
  }
  const std::uint8_t* base = bytes.data();
  MozcIndex ix;
  ix.id_count = h.id_count;
  ix.costs = {reinterpret_cast<const std::uint16_t*>(base + l.costs),
              std::size_t{h.id_count} * h.id_count};
  ix.keys = {reinterpret_cast<const KeyEntries*>(base + l.keys), h.key_count};
  ix.entries = {reinterpret_cast<const Entry*>(base + l.entries), h.entry_count};
  ix.surfaces = {reinterpret_cast<const char*>(base + l.surfaces), h.surface_bytes};
  ix.symbols = {reinterpret_cast<const Symbol*>(base + l.symbols), h.symbol_count};
  ix.trie = bytes.subspan(l.trie, h.trie_bytes);
  ix.reading_array = DoubleArray(std::span<const DoubleArrayUnit>(
      reinterpret_cast<const DoubleArrayUnit*>(base + l.reading_array), h.reading_array_units));
  ix.noun_id = h.noun_id;
  ix.symbol_id = h.symbol_id;
  ix.counter_id = h.counter_id;
  ix.data_offset = h.data_offset;
  ix.max_key_chars = h.max_key_chars;
  ix.spelling_corrections = h.spelling_corrections;
  ix.image = bytes;
  for (std::size_t i = 0; i < ix.symbols.size(); ++i) {
    const Symbol& s = ix.symbols[i];
    if (s.lid >= h.id_count || s.rid >= h.id_count) {
      return false;
    }
    if (i > 0 && ix.symbols[i - 1].code >= s.code) {
      return false;
    }
  }
  auto trie = std::make_unique<marisa::Trie>();
  try {
    trie->map(ix.trie.data(), ix.trie.size());
  } catch (const marisa::Exception&) {
    return false;
  }
  if (trie->num_keys() != h.key_count) {
    return false;
  }
  bytes_ = bytes;
  index_ = ix;
  // The version string lives in the image, so that the views stay valid when the image moves.
  const auto* version = reinterpret_cast<const char*>(base + offsetof(Header, data_version));
  index_.data_version = std::string_view(version, std::strlen(version));
  trie_ = std::move(trie);
  return true;
}

}  // namespace rozu::host::mozc
