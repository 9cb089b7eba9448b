// A double-array trie over byte strings, for the common-prefix searches the decoders make at every
// character of a reading. Built once from a key set with a 32-bit value per key, it is a flat
// array of units that a cache image holds as it is and that is searched where it is mapped.
//
// Unit s is a node; its child on byte c is unit base(s) + c + 1 when that unit's check is s. A
// node that ends a key either holds the key's value in its own base (a leaf: no children) or has
// the value in unit base(s), whose check is s (the terminal slot, label 0, which no byte uses).
// A node under which only one key goes on is a tail instead (kLeaf without kHasValue): its base
// is the byte offset, in the array, of the key's value (4 bytes), the number of bytes left (1)
// and those bytes, all kept after the nodes. The root is unit 0. Every index a search computes
// is checked against the array's size, so that units from a damaged or forged file never make a
// search read outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rozu::host {

struct DoubleArrayUnit {
  std::uint32_t base;   // kHasValue, kLeaf and the offset of the children, a leaf's value or a tail
  std::uint32_t check;  // the parent's index; kNoParent for the root and free units
};
static_assert(sizeof(DoubleArrayUnit) == 8);

class DoubleArray {
 public:
  static constexpr std::uint32_t kHasValue = 0x80000000u;
  static constexpr std::uint32_t kLeaf = 0x40000000u;
  static constexpr std::uint32_t kOffsetMask = 0x3FFFFFFFu;
  static constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;
  // Values are below this (a leaf keeps its value beside the flags).
  static constexpr std::uint32_t kMaxValue = kOffsetMask;
  // The longest tail.
  static constexpr std::size_t kMaxTail = 255;

  // The units of a trie of `keys` (any order, each key once), each with its value (below
  // kMaxValue); nothing when a key is there twice, a value is too large, or the array would take
  // more than kOffsetMask bytes.
  static std::optional<std::vector<DoubleArrayUnit>> build(
      std::vector<std::pair<std::string, std::uint32_t>> keys);

  DoubleArray() = default;
  explicit DoubleArray(std::span<const DoubleArrayUnit> units) : units_(units) {}

  std::span<const DoubleArrayUnit> units() const { return units_; }

  // The keys that are prefixes of `text`, shortest first: calls found(prefix_bytes, value).
  template <typename Found>
  void common_prefix_search(std::string_view text, Found&& found) const {
    const DoubleArrayUnit* u = units_.data();
    const std::size_t n = units_.size();
    if (n == 0) return;
    std::uint32_t s = 0;
    for (std::size_t i = 0;; ++i) {
      const std::uint32_t base = u[s].base;
      const std::uint32_t offset = base & kOffsetMask;
      if ((base & kLeaf) != 0) {
        if ((base & kHasValue) != 0) {
          found(i, offset);
        } else {
          search_tail(text.substr(i), offset,
                      [&](std::size_t bytes, std::uint32_t value) { found(i + bytes, value); });
        }
        return;
      }
      if ((base & kHasValue) != 0 && offset < n && u[offset].check == s) found(i, u[offset].base);
      if (i == text.size()) return;
      const std::size_t t = std::size_t{offset} + static_cast<std::uint8_t>(text[i]) + 1;
      if (t >= n || u[t].check != s) return;
      s = static_cast<std::uint32_t>(t);
    }
  }

 private:
  // Calls found(tail bytes, value) when the tail at byte `at` begins `text`.
  template <typename Found>
  void search_tail(std::string_view text, std::size_t at, Found&& found) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(units_.data());
    const std::size_t size = units_.size_bytes();
    if (at >= size || size - at < 5) return;
    const std::size_t length = bytes[at + 4];
    if (size - at - 5 < length || text.size() < length ||
        std::memcmp(text.data(), bytes + at + 5, length) != 0) {
      return;
    }
    std::uint32_t value;
    std::memcpy(&value, bytes + at, sizeof value);
    found(length, value);
  }

  std::span<const DoubleArrayUnit> units_;
};

}  // namespace rozu::host
