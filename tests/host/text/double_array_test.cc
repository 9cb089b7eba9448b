/*
 * Checks the double-array trie's prefix search against a slow search that compares every key with
 * every prefix of the text. Each test builds units from a key set, wraps them in a trie and
 * collects the byte lengths and values it reports, in order. Hand-picked keys cover the edge cases
 * and random ones the dense sharing of prefixes; the remaining tests cover key sets that build
 * must refuse and units damaged after building.
 */
#include "host/text/double_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace rozu::host {
namespace {

using Found = std::vector<std::pair<std::size_t, std::uint32_t>>;
using Keys = std::vector<std::pair<std::string, std::uint32_t>>;

// Keeps the order of the callbacks, so comparing the result also checks that shorter keys come
// first.
Found search(const DoubleArray& trie, std::string_view text) {
  Found found;
  trie.common_prefix_search(
      text, [&](std::size_t bytes, std::uint32_t value) { found.emplace_back(bytes, value); });
  return found;
}

// What a search must find: every key that is a prefix of the text, shortest first.
Found expected(const Keys& keys, std::string_view text) {
  Found found;
  // Going by length gives shortest first whatever the order of the keys; n runs from 0, which
  // finds the empty key, to the whole text.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    for (const auto& [key, value] : keys) {
      if (key == text.substr(0, n)) found.emplace_back(n, value);
    }
  }
  return found;
}

TEST(DoubleArray, FindsEveryKeyThatIsAPrefixShortestFirst) {
  // Not sorted, and with keys inside other keys, a value of 0, a NUL within a key and bytes above
  // 0x7F, which are negative where char is signed.
  const Keys keys = {{"わたし", 7},
                     {"わ", 3},
                     {"わた", 0},
                     {"は", 12},
                     {"がくせい", 5},
                     {"が", 1},
                     {"くせ", 99},
                     {std::string("a\0b", 3), 4},
                     {"\xFF", 8},
                     {"\xFF\xFF", 9},
                     {"\x01", 10},
                     {std::string(300, 'x'), 11},  // longer than a tail
                     {std::string(299, 'x') + "y", 13}};
  Keys with_empty = keys;
  // The empty key is a prefix of every text, so each search must then begin with (0, 6).
  with_empty.emplace_back("", 6);
  for (const Keys& set : {keys, with_empty}) {
    const auto units = DoubleArray::build(set);
    ASSERT_TRUE(units.has_value());
    const DoubleArray trie(*units);
    // The first text must give (3, 3), (6, 0) and (9, 7), counted in bytes; は further on is a key
    // too, but does not start the text. Others stop inside a key: がく finds が alone, and 299 x's
    // find nothing.
    const std::string texts[] = {"わたしはがくせい",
                                 "わたくし",
                                 "わ",
                                 "",
                                 "はがくせい",
                                 "がく",
                                 std::string("a\0bc", 4),
                                 std::string("a\0", 2),
                                 "\xFF\xFF\xFF",
                                 "\x01\x02",
                                 "ぬ",
                                 std::string(301, 'x'),
                                 std::string(299, 'x'),
                                 std::string(299, 'x') + "yz"};
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      EXPECT_EQ(search(trie, text), expected(set, text));
    }
  }
}

// Many keys that share prefixes (small alphabets, as kana in a reading), against the plain search.
TEST(DoubleArray, AgreesWithAPlainSearchOnRandomKeySets) {
  std::mt19937 random(20261221);
  for (const int alphabet : {2, 5, 256}) {
    SCOPED_TRACE("alphabet of " + std::to_string(alphabet));
    std::uniform_int_distribution<int> byte(0, alphabet - 1);
    std::uniform_int_distribution<int> length(1, 8);
    auto text = [&] {
      std::string s(static_cast<std::size_t>(length(random)), '\0');
      // The small alphabets use the bytes from 0xE0 up, the full one every byte, NUL included.
      for (char& c : s) c = static_cast<char>(alphabet == 256 ? byte(random) : 0xE0 + byte(random));
      return s;
    };
    Keys keys;
    std::vector<std::string> seen;
    for (int i = 0; i < 3000; ++i) {
      std::string key = text();
      // build refuses a key given twice. Repeats are common here: two letters and lengths 1 to 8
      // allow just 510 different keys.
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      // The remainder stays below kMaxValue, which is itself refused.
      keys.emplace_back(key, static_cast<std::uint32_t>(random() % DoubleArray::kMaxValue));
    }
    const auto units = DoubleArray::build(keys);
    ASSERT_TRUE(units.has_value());
    const DoubleArray trie(*units);
    for (int i = 0; i < 2000; ++i) {
      // Two strings joined make 2 to 16 bytes, so many texts run on past the longest key of 8.
      const std::string t = text() + text();
      ASSERT_EQ(search(trie, t), expected(keys, t)) << i;
    }
  }
}

TEST(DoubleArray, RefusesKeySetsItCannotHold) {
  struct Case {
    const char* name;
    Keys keys;
  };
  // The repeated key has another key between its two places and a different value each time;
  // kMaxValue is the first value too large.
  const Case cases[] = {
      {"a key twice", {{"ab", 1}, {"a", 2}, {"ab", 3}}},
      {"a value too large", {{"a", DoubleArray::kMaxValue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DoubleArray::build(c.keys).has_value());
  }
  // A set without keys is no error: it builds, and searches find nothing.
  const auto empty = DoubleArray::build({});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(search(DoubleArray(*empty), "a").empty());
}

// Units cut short or with bits changed (a damaged cache) give wrong answers, never a read outside
// them: the sanitizers' build checks this.
TEST(DoubleArray, DamagedUnitsAreSearchedWithinTheirBounds) {
  Keys keys;
  for (std::uint32_t i = 0; i < 200; ++i) keys.emplace_back("k" + std::to_string(i * 7919), i);
  const auto units = DoubleArray::build(keys);
  ASSERT_TRUE(units.has_value());
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    // Keeps the first 1 to size() units, so the array is never empty and is sometimes whole.
    std::vector<DoubleArrayUnit> damaged(
        units->begin(), units->begin() + static_cast<std::ptrdiff_t>(random() % units->size() + 1));
    for (int k = 0; k < 3; ++k) {
      DoubleArrayUnit& u = damaged[random() % damaged.size()];
      (random() % 2 == 0 ? u.base : u.check) ^= std::uint32_t{1} << (random() % 32);
    }
    // k15838 is a key (2 x 7919). k1583800 is 200 x 7919, one step past the last key, with the
    // keys k15838 and k158380 as prefixes. The results are dropped, since damaged units may answer
    // anything.
    for (const char* text : {"k0", "k15838", "k1583800", "kk", "k7919"})
      search(DoubleArray(damaged), text);
  }
}

}  // namespace
}  // namespace rozu::host
