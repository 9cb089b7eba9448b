// The data set of Mozc (Google's Japanese input method), as Debian's
// mozc-server package ships it inside /usr/lib/mozc/mozc_server: found in
// the file and checked, its table of sections read, and its small sections
// decoded. Only the index build reads the data set; the decoder reads the
// index (mozc_index.h).
//
// What is read: the block's table of sections; "conn", the connection costs
// between a word's right id and the next word's left id (connection_matrix.h);
// "dict", the system dictionary: readings, surfaces, ids and costs
// (system_dictionary.h); "user_pos_token" and "user_pos_string", for the ids
// of a plain noun and a plain symbol; "symbol_token" and "symbol_string", the
// symbol dictionary, for the ids of punctuation and brackets; "version".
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
