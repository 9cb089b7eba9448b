// The data set of Mozc (Google's Japanese input method), as Debian's
// mozc-server package ships it inside /usr/lib/mozc/mozc_server: found in
// the file, checked, and its parts decoded. Only the index build reads
// these; the decoder reads the index (mozc_index.h).
//
// What is read: the block's table of sections; "conn", the connection costs
// between a word's right id and the next word's left id; "dict", the system
// dictionary (readings, surfaces, ids and costs); "user_pos_token" and
// "user_pos_string", for the ids of a plain noun and a plain symbol;
// "symbol_token" and "symbol_string", the symbol dictionary, for the ids of
// punctuation and brackets; "version".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rozu::host::mozc {

inline constexpr const char* kDefaultDataPath = "/usr/lib/mozc/mozc_server";

// The bytes a data set starts with.
inline constexpr std::uint8_t kDataSetMagic[7] = {0xEF, 0x4D, 0x4F, 0x5A, 0x43, 0x0D, 0x0A};

// Ids are 12 bits in the dictionary, so a connection matrix has at most this many rows.
inline constexpr std::uint32_t kMaxIds = 4096;

struct DataSetSection {
  std::string name;
  std::span<const std::uint8_t> bytes;
};

// A data set found in a file: where it is and its sections, in file order.
struct DataSetBlock {
  std::size_t offset = 0;  // in the file
  std::span<const std::uint8_t> bytes;
  std::vector<DataSetSection> sections;

  const DataSetSection* find(std::string_view name) const;
};

// Looks for a data set in `file`: either the whole file, or a block inside an
// executable that starts with kDataSetMagic and whose last 8 bytes give its
// size. The block's checksum (SHA-1) and its table of sections are checked.
// Nothing, with `error` set, when there is none or it is damaged.
std::optional<DataSetBlock> find_data_set(std::span<const std::uint8_t> file, std::string& error);

// The connection costs as a dense square matrix: costs[rid * size + lid].
struct ConnectionMatrix {
  std::uint32_t size = 0;
  std::vector<std::uint16_t> costs;
};

// Decodes the "conn" section; nothing, with `error` set, when it is malformed.
std::optional<ConnectionMatrix> decode_connection(std::span<const std::uint8_t> bytes,
                                                  std::string& error);

// A dictionary entry: a reading, a surface (both ranges of DecodedDictionary::text), ids, cost.
struct DecodedEntry {
  std::uint32_t key;  // reading number
  std::uint32_t surface;
  std::uint32_t surface_bytes;
  std::uint16_t lid;
  std::uint16_t rid;
  std::uint16_t cost;
};

struct DecodedDictionary {
  std::string text;                      // readings and surfaces, UTF-8
  std::vector<std::uint32_t> keys;       // reading k: text.substr(keys[2k], keys[2k + 1])
  std::vector<DecodedEntry> entries;     // by reading, in the data set's order
  std::size_t spelling_corrections = 0;  // entries left out as spelling corrections

  std::size_t key_count() const { return keys.size() / 2; }
  std::string_view key(std::size_t k) const {
    return std::string_view(text).substr(keys[2 * k], keys[2 * k + 1]);
  }
  std::string_view surface(const DecodedEntry& e) const {
    return std::string_view(text).substr(e.surface, e.surface_bytes);
  }
};

// Mozc's dictionary keeps readings with their kana swapped with one-byte codes: ぁ-た
// (U+3041-U+305F) with 0x01-0x1F, だ-ゕ (U+3060-U+3095) with 0x40-0x75, ・ー (U+30FB-U+30FC)
// with 0x76-0x77; the swap is its own inverse. Our trie of readings keeps them so too.
std::uint32_t swap_key_char(std::uint32_t c);

// Decodes the "dict" section; ids must be below `id_count`. Nothing, with
// `error` set, when it is malformed.
std::optional<DecodedDictionary> decode_dictionary(std::span<const std::uint8_t> bytes,
                                                   std::uint32_t id_count, std::string& error);

// The id of the user part of speech `name` (e.g. "名詞") from the
// "user_pos_token" and "user_pos_string" sections; nothing, with `error`
// set, when the sections are malformed or do not name it.
std::optional<std::uint16_t> find_user_pos_id(std::span<const std::uint8_t> tokens,
                                              std::span<const std::uint8_t> strings,
                                              std::string_view name, std::string& error);

// The ids a symbol's own entries in the symbol dictionary have.
struct SymbolIds {
  std::uint32_t code;  // the symbol, one code point
  std::uint16_t lid;
  std::uint16_t rid;
};

// From the symbol dictionary ("symbol_token", "symbol_string"): for every
// surface of one code point, the ids of its cheapest entry, by code point.
// Nothing, with `error` set, when the sections are malformed or an id is not
// below `id_count`.
std::optional<std::vector<SymbolIds>> decode_symbol_ids(std::span<const std::uint8_t> tokens,
                                                        std::span<const std::uint8_t> strings,
                                                        std::uint32_t id_count, std::string& error);

}  // namespace rozu::host::mozc
