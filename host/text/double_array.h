// A double-array trie over byte strings, for the common-prefix searches the decoders make at every
// character of a reading. Built once from a key set with a 32-bit value per key, it is a flat
// array of units that a cache image holds as it is and that is searched where it is mapped.
//
// Unit s is a node; its child on byte c is unit base(s) + c + 1 when that unit's check is s. A
// node that ends a key either holds the key's value in its own base (a leaf: no children) or has
// the value in unit base(s), whose check is s (the terminal slot, label 0, which no byte uses).
// The root is unit 0. Every index a search computes is checked against the array's size, so that
// units from a damaged or forged file never make a search read outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rozu::host {

struct DoubleArrayUnit {
  std::uint32_t base;   // kHasValue, kLeaf and the offset of the children (or a leaf's value)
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

  // The units of a trie of `keys` (any order, each key once), each with its value (below
  // kMaxValue); nothing when a key is there twice, a value is too large, or the array would need
  // more than kOffsetMask units.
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
      if ((base & kHasValue) != 0) {
        if ((base & kLeaf) != 0) {
          found(i, offset);
          return;
        }
        if (offset < n && u[offset].check == s) found(i, u[offset].base);
      }
      if (i == text.size()) return;
      const std::size_t t = std::size_t{offset} + static_cast<std::uint8_t>(text[i]) + 1;
      if (t >= n || u[t].check != s) return;
      s = static_cast<std::uint32_t>(t);
    }
  }

 private:
  std::span<const DoubleArrayUnit> units_;
};

}  // namespace rozu::host
