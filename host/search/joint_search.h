// One search over both models: the best paths through the joint lattice of a reading, each
// scored by the weighted sum of its features (features.h), the trigram's cost with the words
// before the reading as its context and the second model's costs from the right id the words
// before ended in.
//
// A first pass over the lattice, with the trigram's words scored by their unigrams alone,
// prunes the nodes that no path close to the best goes through; a beam over the trigram's
// two-word state and the second model's right id then scores the rest exactly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/decoder/decoder.h"
#include "host/decoder/language_model.h"
#include "host/mozc/mozc_model.h"
#include "host/search/features.h"
#include "host/search/joint_lattice.h"
#include "host/search/weights.h"

namespace rozu::host::search {

// What stands before a reading.
struct SearchContext {
  // The trigram's two words before it, and whether the reading ends a sentence.
  decoder::DecodeContext trigram;
  // The right id of the second model's last word before it (the sentence boundary: none).
  std::uint16_t second_rid = mozc::kSentenceBoundaryId;
};

struct ScoredPath {
  decoder::Path path;  // a segment per node
  double score = 0.0;  // lower is better
  Features features{};
};

struct SearchOptions {
  // Nodes farther than this (in score) from the first pass's best path are pruned; with more
  // than one path asked for, nbest_margin.
  double margin = 8.0;
  double nbest_margin = 16.0;
  // At most this many nodes kept from each character on.
  std::size_t nodes_per_start = 12;
  // Paths kept at each character.
  std::size_t beam = 6;
  // With more than one path asked for: paths kept at each character, and per state.
  std::size_t nbest_beam = 48;
  std::size_t per_state = 3;
};

class JointSearch {
 public:
  // Both models must outlive the search.
  JointSearch(const decoder::LanguageModel& trigram, const mozc::MozcModel& second,
              const Features& weights = kWeights, SearchOptions options = {});

  // The `nbest` best paths for `reading` (UTF-8 hiragana) after `context`, best first, no two
  // with the same output; at least one for a reading that is not empty. `constraint` lists the
  // end offsets, in characters, of leading clauses kept as they are.
  std::vector<ScoredPath> search(std::string_view reading, int nbest,
                                 std::span<const int> constraint, const SearchContext& context);

  // The score of `path` (its segments' readings spell `reading`) as the best path that has its
  // segments and their texts; nothing when the lattice has no such path.
  std::optional<double> score_of(std::string_view reading, const decoder::Path& path,
                                 const SearchContext& context);

  // The context after `words` (at most the last two count; none: a sentence start): each word
  // as the paths this search gave lately spelled it, else as the lattice of its reading does.
  SearchContext context_after(std::span<const decoder::Segment> words, bool ends_sentence);

  // Words committed to the document: what kRecent counts.
  void note_commit(std::span<const decoder::Segment> words);

  // The second model's words for exactly `reading`, cheapest first, each surface once.
  std::vector<std::string> second_words(std::string_view reading) const;

  void set_weights(const Features& weights) { weights_ = weights; }
  const Features& weights() const { return weights_; }

 private:
  struct Hyp {
    double score;
    std::uint32_t before_last;  // the trigram's state: kStart where there is none
    std::uint32_t last;
    decoder::BigramId context;  // the bigram (before_last, last), kNoBigram: none
    std::uint16_t rid;
    int node;  // the node that led here (-1: the start)
    int prev;  // the hypothesis before, in hyps_
  };
  // How a word follows the trigram state of `h`: its log10 probability, and the new state.
  // *unseen tells whether the word had no bigram with the one before.
  double trigram_step(std::uint32_t& before_last, std::uint32_t& last, decoder::BigramId& context,
                      std::uint32_t word, bool* unseen) const;
  void prune(const SearchContext& context, double margin);
  void mark_recent();
  void expand(const Hyp& from, int from_index, int node, std::vector<int>& into);
  // kNumberCounter of `next` after `node`: the characters of a number before a counter.
  double number_before_counter(const LatticeNode& node, const LatticeNode& next) const {
    return node.number && next.lid == second_.counter_id() ? node.end - node.begin : 0.0;
  }
  // The features of the path that ends in hypothesis `hyp`.
  Features features_of(int hyp, const SearchContext& context) const;
  decoder::Path trace(int hyp) const;
  // Where the node spelling `segment` as the last word before a reading ended both models.
  struct Ending {
    decoder::Segment segment;
    std::vector<std::uint32_t> words;
    std::uint16_t rid;
  };
  void remember(int hyp);

  const decoder::LanguageModel& trigram_;
  const mozc::MozcModel& second_;
  Features weights_;
  SearchOptions options_;
  JointLattice lattice_;
  // trigram_step's results by (context, last, word): a direct-mapped table, empty slots marked
  // by a word no model has.
  struct StepMemo {
    decoder::BigramId context;
    std::uint32_t last;
    std::uint32_t word = 0xFFFFFFFFu;
    decoder::BigramId next;
    double score;
  };
  static constexpr std::size_t kStepMemoSize = std::size_t{1} << 13;
  mutable std::vector<StepMemo> step_memo_ = std::vector<StepMemo>(kStepMemoSize);
  std::vector<double> own_score_;  // by node
  std::vector<char> recent_;       // by node: committed lately
  // The pruning pass's scratch space, kept between calls.
  struct Scratch {
    std::vector<double> estimate;
    std::vector<std::vector<int>> ending;
    std::vector<double> forward;
    std::vector<double> backward;
    std::vector<std::pair<std::uint16_t, double>> arrivals;
    std::vector<std::pair<std::uint16_t, double>> departures;
    std::vector<std::pair<double, int>> starting;
    std::vector<int> slot;
  };
  Scratch scratch_;
  std::vector<std::pair<std::uint16_t, double>> rid_best_;
  std::vector<std::uint64_t> recent_words_;  // hashes of reading and surface, the latest last
  std::vector<std::uint64_t> recent_sorted_;
  // A bit for each of recent_words_, by the hash's top bits: most nodes are told apart by it.
  std::array<std::uint64_t, 64> recent_bits_{};
  std::vector<char> kept_;         // by node, after pruning
  const decoder::Path* spelled_ = nullptr;  // score_of: the only texts nodes may have
  std::vector<Hyp> hyps_;
  std::vector<std::vector<int>> at_;  // hypotheses by the character they reach
  std::vector<int> chosen_;  // the beam's scratch space
  std::vector<Ending> endings_;
};

}  // namespace rozu::host::search
