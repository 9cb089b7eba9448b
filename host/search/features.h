// What the joint search scores a path by: a weighted sum of features, each summed over the
// path's nodes. The weights are learnt from the development files (tools/tune_weights) and
// shipped in weights.h.
#pragma once

#include <array>
#include <cstddef>

namespace rozu::host::search {

enum Feature : std::size_t {
  kTrigramCost,    // -log10 P of the path's words by the word trigram, back-offs and context in
  kSecondCost,     // the second model's word costs, per 1000
  kSecondLinks,    // the second model's connection costs between the nodes, per 1000
  kTrigramUnseen,  // words the trigram scores by their unigram (no bigram with the word before)
  kNodes,          // nodes of the path (clauses)
  kTrigramLacks,   // nodes whose surface the trigram spells only with its unknown word
  kSecondLacks,    // nodes whose surface the second model cannot spell over their reading
  kTrigramSplit,   // nodes the trigram spells with more than one of its words
  kSecondSplit,    // nodes the second model spells with more than one of its words
  kSymbolInside,   // a symbol entry for a kana reading, not at the reading's end
  kKanaLeft,       // kana left as they are where either model has a word of other letters
  kOneKanji,       // nodes of one kanji
  kRecent,         // nodes of other letters than hiragana committed lately in the document
  kNumberCounter,  // characters of numbers (number_words.h) followed by a counter (助数詞: 日, 個)
  kFeatureCount
};

using Features = std::array<double, kFeatureCount>;

inline constexpr const char* kFeatureNames[kFeatureCount] = {
    "trigram_cost",  "second_cost",  "second_links",  "trigram_unseen", "nodes",
    "trigram_lacks", "second_lacks", "trigram_split", "second_split",   "symbol_inside",
    "kana_left",     "one_kanji",    "recent",        "number_counter"};

// Both models' costs alone, as they are.
inline constexpr Features kNeutralWeights = {1.0, 1.0, 1.0};

inline double dot(const Features& weights, const Features& f) {
  double s = 0.0;
  for (std::size_t k = 0; k < kFeatureCount; ++k) s += weights[k] * f[k];
  return s;
}

inline void add_to(Features& sum, const Features& f) {
  for (std::size_t k = 0; k < kFeatureCount; ++k) sum[k] += f[k];
}

}  // namespace rozu::host::search
