// The system dictionary of Mozc's data set (its section "dict"), decoded: its
// readings, and each reading's entries with their surfaces, ids and costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rozu::host::mozc {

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

}  // namespace rozu::host::mozc
