// Kana-kanji decoder over LanguageModel: the lattice, the forward Viterbi
// with combined nodes for the trigrams that exist, and the n-best search
// backwards, in libkkc 0.3.5's order so that its first candidates come out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/decoder/language_model.h"
#include "host/decoder/trigram_step.h"

namespace rozu::host::decoder {

// One word of a path: the part of the reading it covers and what it becomes.
struct Segment {
  std::string input;
  std::string output;

  bool operator==(const Segment&) const = default;
};

using Path = std::vector<Segment>;

// The text a path spells: its segments' outputs joined.
inline std::string output_of(const Path& path) {
  std::string text;
  for (const Segment& segment : path) text += segment.output;
  return text;
}

// The word that scores kana passed through unconverted (the model's unknown word).
inline constexpr std::uint32_t kUnknownWord = 2;

// Whether a word may stand over characters [i, j) of a reading whose leading clauses end at
// `constraint` (offsets in characters, rising): it is one of those clauses, or after them all.
bool fits_constraint(std::span<const int> constraint, int i, int j);

// Decodes readings; keeps its scratch space between calls, so one decoder
// serves one thread. The model must outlive it.
class Decoder {
 public:
  explicit Decoder(const LanguageModel& model);

  // The `nbest` best paths (at least one) for `reading` (hiragana, UTF-8),
  // best first, no two with the same output (among paths of exactly equal
  // score the order is this decoder's own). `constraint` lists the end
  // offsets, in characters, of leading clauses that must be kept as they are.
  // `context` gives the words before the reading: the first of them scores as the trigram
  // (before_last, last, first). With the default context the paths are libkkc's.
  std::vector<Path> decode(std::string_view reading, int nbest,
                           std::span<const int> constraint = {}, const DecodeContext& context = {});
  // The scores (log10 probabilities) of the paths the last decode returned, in their order.
  std::span<const double> scores() const { return scores_; }

 private:
  enum class Kind : std::uint8_t { kBos, kEos, kWord, kUnknown, kPair };

  struct Node {
    Kind kind;
    int start;   // first character (BOS: -1; a pair: its left node's)
    int column;  // character where it ends
    std::uint32_t word = 0;
    double unigram_cost = 0.0;  // of `word`
    double unigram_backoff = 0.0;
    int left = -1;  // a pair's two words
    int right = -1;
    // A pair: the bigram (left, right). A word: the bigram (previous word, word)
    // of its best predecessor, once the forward pass has reached it.
    BigramId bigram = kNoBigram;
    double bigram_backoff = 0.0;  // of `bigram`, when there is one
    int previous = -1;
    double cost = 0.0;    // best score of a path from BOS to here
    int column_pos = -1;  // index among the words ending at `column`
    int start_pos = -1;   // index among the words starting at `start`
    // The words ending at a boundary: their bigrams with the words starting there,
    // [hits_first, hits_first + hit_count) of bigram_hits_, by start_pos.
    int hits_first = 0;
    int hit_count = 0;
    bool overlapped = false;
  };

  // A bigram (p, n) of two words that meet at a boundary: n's start_pos, the bigram and its
  // encoded cost and back-off. Most adjacent words have none.
  struct BigramHit {
    int pos;
    BigramId bigram;
    std::uint16_t cost;
    std::uint16_t backoff;
  };
  // The bigram (a, b), decoded; a bigram of kNoBigram has no cost or back-off.
  struct PairBigram {
    BigramId id;
    double cost;
    double backoff;
  };

  void build_lattice(std::string_view reading, std::span<const int> constraint,
                     const DecodeContext& context);
  void add_word_node(Kind kind, int start, int column, std::uint32_t word);
  void add_word_node(Kind kind, int start, int column, std::uint32_t word, double unigram_cost,
                     double unigram_backoff);
  void add_unknown_nodes(std::span<const int> constraint);
  void find_bigram_hits();
  void add_pair_nodes();
  void forward();
  // Fills sweep_row_ with the path costs from `last` (ending at j) to the words starting at j
  // when the trigram context is `context`: back-offs, then last's bigrams, then the trigrams.
  // This is backed_off (trigram_step.h) for a whole row at once, each case overwriting the one
  // it takes precedence over; the decoder's other steps call backed_off itself.
  void fill_row(std::size_t j, const Node& last, BigramId context, double context_backoff);
  void sweep_boundary(std::size_t j);
  std::vector<Path> best_path();
  std::vector<Path> nbest_paths(int nbest);

  std::span<const BigramHit> hits_of(const Node& p) const {
    return {bigram_hits_.data() + p.hits_first, static_cast<std::size_t>(p.hit_count)};
  }
  PairBigram pair_bigram(int a, int b) const;
  double bigram_backoff_cost(int a, int b) const;
  // The cost of the first word `n` after the words before the reading (the BOS node's).
  double start_cost(int n) const {
    return trigram_backoff_cost(start_context_, start_context_backoff_, bos_, n);
  }
  // The bigram (a, b) and its decoded back-off (0 without a bigram).
  std::pair<BigramId, double> pair_context(int a, int b) const;
  double trigram_backoff_cost(BigramId context, double context_backoff, int b, int c) const;
  double trigram_backoff_cost(std::pair<BigramId, double> context, int b, int c) const {
    return trigram_backoff_cost(context.first, context.second, b, c);
  }
  double path_cost(int p, int n) const;
  bool is_pair(int n) const { return nodes_[static_cast<std::size_t>(n)].kind == Kind::kPair; }
  const Node& node(int n) const { return nodes_[static_cast<std::size_t>(n)]; }
  void append_segments(int n, Path& path) const;
  void append_output(int n, std::string& out) const;

  const LanguageModel& model_;
  std::string_view reading_;
  std::vector<std::size_t> char_offsets_;  // byte offset of each character, and the end
  std::vector<Node> nodes_;
  std::vector<std::vector<int>> columns_;  // nodes by the character where they end
  std::vector<std::vector<int>> ends_;     // word nodes ending at a boundary
  std::vector<std::vector<int>> starts_;   // word nodes starting at a boundary
  std::vector<BigramHit> bigram_hits_;
  // The words starting at a boundary: (word, start_pos) sorted, and a hash table over them
  // giving each word's run in `sorted`.
  static constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;
  struct Slot {
    std::uint32_t word;
    std::uint32_t first;
    std::uint32_t count;
  };
  // A filter of 1,024 bits over the words, by the top bits of their hash, turns most words
  // away before the table is probed.
  struct StartIndex {
    std::vector<std::pair<std::uint32_t, int>> sorted;
    std::vector<Slot> slots;
    std::uint64_t filter[16] = {};
    int bits = 2;
    void build(const std::vector<int>& starts, const std::vector<Node>& nodes);
    static std::uint32_t hash(std::uint32_t word) { return word * 0x9E3779B1u; }
    std::size_t slot_of(std::uint32_t word) const {
      return static_cast<std::size_t>(hash(word) >> (32 - bits));
    }
    bool may_hold(std::uint32_t word) const {
      const std::uint32_t h = hash(word);
      return (filter[h >> 28] >> ((h >> 22) & 63) & 1) != 0;
    }
  };
  template <typename Hit>
  static void match_starts(std::span<const std::uint32_t> list, const StartIndex& index, Hit&& hit,
                           std::span<const std::uint32_t> skips = {});
  std::vector<StartIndex> sorted_starts_;
  std::vector<double> start_costs_;
  // The forward pass's best node before each word node, found a boundary at a time.
  std::vector<std::pair<double, int>> best_words_;
  std::vector<double> sweep_row_;  // the path costs from one node to the words after it
  std::vector<double> sweep_best_;
  std::vector<int> sweep_from_;
  std::vector<LanguageModel::Successors> successors_;  // of ends_'s words, boundary by boundary
  struct TrigramHit {
    int n;
    int p_pos;
    int pp_pos;
    int p;
    int pp;
  };
  std::vector<TrigramHit> hits_;
  // The (pp, p) pairs of the combined-node pass whose p has bigrams after it.
  struct Context {
    int p;
    int pp;
    BigramId context;
  };
  std::vector<Context> contexts_;
  int bos_ = -1;
  int eos_ = -1;
  // The bigram of the two words before the reading (none at a sentence start) and its back-off.
  BigramId start_context_ = kNoBigram;
  double start_context_backoff_ = 0.0;
  bool ends_sentence_ = true;
  std::vector<double> scores_;
};

}  // namespace rozu::host::decoder
