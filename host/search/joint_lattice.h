// The joint lattice of a reading: every word that either model knows for a span of it (the
// word trigram's vocabulary by its readings, the second model's system dictionary), one node
// per span, surface and second-model ids, each node carrying what each model knows of it.
//
// A node that one model has as one word, the other model spells by its own best segmentation
// of the same surface over the same span: the trigram by its words (scored in the search with
// their context), the second model by its entries and their connections. Where a model cannot
// spell the surface at all, the trigram takes its unknown word and the second model a stand-in
// noun, and the node says so in its features. Every character has a one-character node that
// leaves it as it is, so that every reading has a path.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/decoder/language_model.h"
#include "host/mozc/lattice_fallback.h"
#include "host/mozc/mozc_model.h"
#include "host/search/features.h"
#include "host/search/second_surfaces.h"

namespace rozu::host::search {

struct LatticeNode {
  int begin = 0;  // characters of the reading
  int end = 0;
  std::uint32_t surface = 0;  // in the lattice's surface text
  std::uint32_t surface_bytes = 0;
  std::uint32_t words = 0;  // the trigram's words, in the lattice's word list
  std::uint32_t word_count = 0;
  // The second model: the left id of its first word, the right id of its last, and their
  // costs with the connections between them.
  std::uint16_t lid = 0;
  std::uint16_t rid = 0;
  std::int32_t cost = 0;
  // -log10 of the trigram words' unigram probabilities: the search's estimate before context.
  double unigram = 0.0;
  std::uint64_t word_hash = 0;  // word_hash of its reading and surface
  // The features that do not depend on the neighbours, all but the trigram's cost and the
  // connection into the node (which the search adds): the second model's cost, one node, and
  // those of `ones` (a bit for each feature that is 1).
  std::uint16_t ones = 0;
  bool hiragana = false;  // the surface is all hiragana
  bool number = false;    // a number in kanji numerals (number_words.h)

  void set(Feature f) { ones = static_cast<std::uint16_t>(ones | 1u << f); }
  Features own() const {
    Features f{};
    for (std::size_t k = 0; k < kFeatureCount; ++k) f[k] = (ones >> k & 1) != 0 ? 1.0 : 0.0;
    f[kSecondCost] = cost / 1000.0;
    f[kNodes] = 1.0;
    return f;
  }
  // dot(weights, own()), summed in the same order, over the features that are not 0 alone.
  double own_score(const Features& weights) const {
    double s = 0.0;
    for (unsigned rest = ones | 1u << kSecondCost | 1u << kNodes; rest != 0; rest &= rest - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(rest));
      s += weights[k] * (k == kSecondCost ? cost / 1000.0 : 1.0);
    }
    return s;
  }
};
static_assert(kFeatureCount <= 16);

class JointLattice {
 public:
  // Both models must outlive the lattice.
  JointLattice(const decoder::LanguageModel& trigram, const mozc::MozcModel& second);

  // The lattice of `reading` (UTF-8 hiragana). `constraint` lists the end offsets, in
  // characters, of leading clauses that must be kept as they are: inside them only nodes of
  // exactly such a clause are made (a clause no word covers gets its kana).
  // Where a span has more surfaces than kMaxSurfaces, those that `weights` rank best on the two
  // models' own costs stay.
  void build(std::string_view reading, std::span<const int> constraint = {},
             const Features& weights = kNeutralWeights);

  int length() const { return static_cast<int>(chars_.codes.size()); }
  // The nodes, by the character they begin at: [first(i), first(i + 1)), and there by left id.
  const std::vector<LatticeNode>& nodes() const { return nodes_; }
  int first(int i) const { return node_first_[static_cast<std::size_t>(i)]; }
  std::string_view surface(const LatticeNode& n) const {
    return std::string_view(surfaces_).substr(n.surface, n.surface_bytes);
  }
  std::string_view reading(int begin, int end) const {
    const std::size_t from = chars_.offsets[static_cast<std::size_t>(begin)];
    return std::string_view(reading_).substr(from,
                                             chars_.offsets[static_cast<std::size_t>(end)] - from);
  }
  std::span<const std::uint32_t> words(const LatticeNode& n) const {
    return std::span<const std::uint32_t>(words_).subspan(n.words, n.word_count);
  }

  // Longest span a node covers, in characters.
  static constexpr int kMaxWordChars = 16;
  // The most surfaces that only the second model has, kept for one span (cheapest first).
  static constexpr std::size_t kMaxSecondOnly = 4;
  // The most surfaces kept for one span.
  static constexpr std::size_t kMaxSurfaces = 8;
  // The second model's cost for a surface it cannot spell, and for a character its dictionary
  // lacks (as its own lattice falls back).
  static constexpr std::int32_t kStandInCost = mozc::kFallbackKanaCost;
  static constexpr std::int32_t kSymbolCost = mozc::kFallbackSymbolCost;

 private:
  // A word of one model found for a span.
  struct TrigramWord {
    int begin;
    int end;
    std::uint32_t word;
    double unigram;  // -log10
    // The word's surface, looked up when first asked for (most spans' nodes are kept, see
    // SpanMemo); words without one take no part.
    std::string_view surface;
    bool looked_up = false;
  };
  std::string_view surface_of(TrigramWord& w) {
    if (!w.looked_up) {
      w.surface = trigram_.surface(w.word);
      w.looked_up = true;
    }
    return w.surface;
  }
  // A reading of a span that the second model has, with its entries.
  struct SecondSpan {
    int begin;
    int end;
    std::span<const mozc::Entry> entries;
    SecondSurfaces::Reading reading;
  };
  // A surface the span's nodes are made of: the second model's (with its entries' ids), the
  // trigram's word of it, or both.
  struct SpanSurface {
    std::string_view surface;
    int cost;                     // the second model's cheapest entry's
    const SecondSurface* second;  // null: the second model has no entry of it
    const TrigramWord* word;      // null: the trigram has no word of it
  };
  // Paths over (character, bytes of the surface spelled), for the spellings.
  struct TrigramState {
    int at;
    std::size_t spelled;
    double cost;
    int prev;
    std::uint32_t word;
  };
  struct SecondState {
    int at;
    std::size_t spelled;
    std::int64_t cost;
    std::uint16_t lid;
    std::uint16_t rid;
    int entries;
  };
  // The trigram's best spelling of `surface` over [begin, end): its words (the unknown word for
  // kana left as they are) into words_, and whether it took the unknown word; false when none.
  bool spell_trigram(int begin, int end, std::string_view surface, LatticeNode& node,
                     bool& unknown);
  // The second model's best spelling of `surface` over [begin, end) with more than one entry.
  bool spell_second(int begin, int end, std::string_view surface, LatticeNode& node);
  // Sets the node's surface (its text is stored once for all the nodes that share it), and
  // word_hash from the hashes of its reading and surface.
  void set_surface(LatticeNode& node, std::string_view surface, std::uint64_t reading_hash,
                   std::uint64_t surface_hash);
  // Adds `node`, with the second model's `ids` when not null; `reading_hiragana`: whether the
  // node's reading is all hiragana.
  void add_node(const LatticeNode& node, const SecondIds* ids, const SurfaceFacts& facts,
                bool reading_hiragana);
  void add_kana_node(int begin, int end);
  // The nodes of surface `g` over [begin, end): the trigram's word of it or its spelling, and a
  // node for each pair of ids of the second model's entries of it, or its spelling. Returns
  // the surface's facts.
  SurfaceFacts add_surface(int begin, int end, const SpanSurface& g, bool kana_reading,
                           std::uint64_t reading_hash);
  // The numbers read from `begin` on, as nodes marked `number`.
  void add_numbers(int begin, std::span<const int> constraint);
  void collect(std::span<const int> constraint);
  bool reading_hiragana(int begin, int end) const {
    return non_hiragana_before_[static_cast<std::size_t>(end)] ==
           non_hiragana_before_[static_cast<std::size_t>(begin)];
  }
  void make_nodes(int begin, int end, std::span<TrigramWord> trigram, const SecondSpan* second);
  // Gives each leading clause of `constraint` that no node covers a node of its kana.
  void cover_clauses(std::span<const int> constraint);
  // Puts the nodes of each character in order of their left ids, so that a search meets each
  // id once in a row.
  void order_by_left_id();
  // The nodes of a span whose reading the second model has depend on that reading alone (with
  // no clauses fixed and the same weights): those made once are kept by the reading, and made
  // again from there.
  struct SpanMemo {
    std::uint32_t nodes = 0;  // in memo_nodes_, their words and surfaces counted from 0
    std::uint32_t node_count = 0;
    std::uint32_t words = 0;  // in memo_words_
    std::uint32_t word_count = 0;
    std::uint32_t text = 0;  // in memo_text_
    std::uint32_t text_bytes = 0;
    bool kana_made = false;
    bool known = false;
  };
  // Adds the nodes kept for `reading` over [begin, end); false when none are kept.
  bool replay(SecondSurfaces::Reading reading, int begin, int end);
  // Keeps the nodes from the given places on (words_ and surfaces_ too) for `reading`.
  void keep(SecondSurfaces::Reading reading, std::size_t node_from, std::size_t word_from,
            std::size_t text_from, bool kana_made);

  const decoder::LanguageModel& trigram_;
  const mozc::MozcModel& second_;
  const Features* weights_ = &kNeutralWeights;
  std::string reading_;
  mozc::KeyedReading chars_;                // the reading's characters and its trie form
  std::vector<TrigramWord> trigram_words_;  // by begin, then end
  std::vector<int> trigram_first_;          // those beginning at i
  std::vector<int> non_hiragana_before_;    // characters not hiragana before each
  std::vector<SecondSpan> second_spans_;    // by begin, then end
  std::vector<int> second_first_;
  std::vector<LatticeNode> nodes_;
  std::vector<int> node_first_;
  bool kana_made_ = false;  // whether a node of the one character at the span's begin keeps it
  SecondSurfaces second_surfaces_;
  bool memo_usable_ = false;    // no clauses are fixed
  Features memo_weights_{};     // the weights the kept nodes were made with
  std::vector<SpanMemo> memo_;  // by the second model's reading
  std::vector<LatticeNode> memo_nodes_;
  std::vector<std::uint32_t> memo_words_;
  std::string memo_text_;
  // Scratch space, kept between calls.
  std::vector<const TrigramWord*> second_words_;  // by the span's second-model surface: its word
  std::vector<SpanSurface> kept_;
  std::vector<SpanSurface> second_only_;
  std::vector<TrigramState> trigram_states_;
  std::vector<SecondState> second_states_;
  std::vector<std::pair<double, std::uint32_t>> ranked_;
  std::string surfaces_;
  std::vector<std::uint32_t> words_;
};

// Whether every character of `text` is hiragana.
bool all_hiragana(std::string_view text);

// A hash of a word's reading and surface, from their text_hash.
inline std::uint64_t word_hash(std::uint64_t reading_hash, std::uint64_t surface_hash) {
  return (reading_hash ^ 0xFFu) * 1099511628211ull ^ surface_hash * 0x9E3779B97F4A7C15ull;
}

}  // namespace rozu::host::search
