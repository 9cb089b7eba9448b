#include "host/text/double_array.h"

#include <algorithm>
#include <cstring>

namespace rozu::host {
namespace {

// Places the nodes depth first, each node's children at the first offset whose slots are all
// free; which slots are free is kept as a "next free slot at or after i" forest. The rest of a
// key that no other key shares is a tail, gathered apart and put after the units.
class Builder {
 public:
  explicit Builder(const std::vector<std::pair<std::string, std::uint32_t>>& keys) : keys_(keys) {}

  bool run() {
    take(0);
    if (!place(0, 0, keys_.size(), 0)) return false;
    // The free units past the last one taken are never reached; the tails follow the rest.
    while (units_.back().check == DoubleArray::kNoParent &&
           next_free_[units_.size() - 1] == units_.size() - 1) {
      units_.pop_back();
    }
    const std::size_t tails_at = sizeof(DoubleArrayUnit) * units_.size();
    if (tails_at + tails_.size() > DoubleArray::kOffsetMask) return false;
    for (const std::uint32_t node : tail_nodes_)
      units_[node].base += static_cast<std::uint32_t>(tails_at);
    tails_.resize((tails_.size() + sizeof(DoubleArrayUnit) - 1) / sizeof(DoubleArrayUnit) *
                  sizeof(DoubleArrayUnit));
    units_.resize(units_.size() + tails_.size() / sizeof(DoubleArrayUnit));
    if (!tails_.empty())
      std::memcpy(units_.data() + tails_at / sizeof(DoubleArrayUnit), tails_.data(), tails_.size());
    return true;
  }
  std::vector<DoubleArrayUnit> units() && { return std::move(units_); }

 private:
  struct Label {
    std::uint32_t label;  // 0: the key ends here; else its next byte + 1
    std::size_t from;     // the first key under it
  };

  bool place(std::uint32_t node, std::size_t lo, std::size_t hi, std::size_t depth) {
    if (hi - lo == 1) {
      const auto& [key, value] = keys_[lo];
      if (key.size() == depth) {
        units_[node].base = DoubleArray::kHasValue | DoubleArray::kLeaf | value;
        return true;
      }
      if (key.size() - depth <= DoubleArray::kMaxTail) {
        if (tails_.size() > DoubleArray::kOffsetMask) return false;
        units_[node].base = DoubleArray::kLeaf | static_cast<std::uint32_t>(tails_.size());
        tail_nodes_.push_back(node);
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        tails_.append(bytes, sizeof value);
        tails_ += static_cast<char>(key.size() - depth);
        tails_.append(key, depth);
        return true;
      }
    }
    const std::size_t mark = labels_.size();
    for (std::size_t k = lo; k < hi;) {
      const std::string& key = keys_[k].first;
      const std::uint32_t label =
          key.size() == depth ? 0 : std::uint32_t{static_cast<std::uint8_t>(key[depth])} + 1;
      labels_.push_back({label, k});
      for (++k;
           label != 0 && k < hi && static_cast<std::uint8_t>(keys_[k].first[depth]) + 1u == label;)
        ++k;
    }
    const std::uint32_t first = labels_[mark].label;
    const std::uint32_t last = labels_.back().label;
    std::size_t base = 0;
    for (std::size_t p = find_free(first);; p = find_free(p + 1)) {
      base = p - first;
      if (base + last > DoubleArray::kOffsetMask) return false;
      grow(base + last + 2);
      bool fits = true;
      for (std::size_t i = mark + 1; i < labels_.size() && fits; ++i)
        fits = is_free(base + labels_[i].label);
      if (fits) break;
    }
    const bool ends = first == 0;
    for (std::size_t i = mark; i < labels_.size(); ++i) {
      take(base + labels_[i].label);
      units_[base + labels_[i].label].check = node;
    }
    units_[node].base = static_cast<std::uint32_t>(base) | (ends ? DoubleArray::kHasValue : 0);
    if (ends) units_[base].base = keys_[lo].second;
    for (std::size_t i = mark + (ends ? 1 : 0); i < labels_.size(); ++i) {
      const std::size_t to = i + 1 < labels_.size() ? labels_[i + 1].from : hi;
      if (!place(static_cast<std::uint32_t>(base + labels_[i].label), labels_[i].from, to,
                 depth + 1)) {
        return false;
      }
    }
    labels_.resize(mark);
    return true;
  }

  // There is always a free unit past the last one taken, where every chain of the forest ends.
  void grow(std::size_t n) {
    while (units_.size() < n) {
      next_free_.push_back(units_.size());
      units_.push_back({0, DoubleArray::kNoParent});
    }
  }
  bool is_free(std::size_t i) const { return next_free_[i] == i; }
  void take(std::size_t i) {
    grow(i + 2);
    next_free_[i] = i + 1;
  }
  std::size_t find_free(std::size_t i) {
    grow(i + 1);
    while (next_free_[i] != i) {
      next_free_[i] = next_free_[next_free_[i]];
      i = next_free_[i];
    }
    return i;
  }

  const std::vector<std::pair<std::string, std::uint32_t>>& keys_;
  std::vector<DoubleArrayUnit> units_;
  std::vector<std::size_t> next_free_;
  std::vector<Label> labels_;  // of the nodes being placed, innermost last
  std::string tails_;
  std::vector<std::uint32_t>
      tail_nodes_;  // whose offsets count from the start of tails_ until the end
};

}  // namespace

std::optional<std::vector<DoubleArrayUnit>> DoubleArray::build(
    std::vector<std::pair<std::string, std::uint32_t>> keys) {
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].second >= kMaxValue || (i > 0 && keys[i].first == keys[i - 1].first)) {
      return std::nullopt;
    }
  }
  if (keys.empty()) return std::vector<DoubleArrayUnit>{{0, kNoParent}};
  Builder builder(keys);
  if (!builder.run()) return std::nullopt;
  return std::move(builder).units();
}

}  // namespace rozu::host
