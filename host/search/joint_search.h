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
#include "host/search/edge_cost.h"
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
  // as the paths this search gave lately spelled it, else as the lattice of its reading does
  // (a lattice of its own: the search's stays as the last search left it).
  SearchContext context_after(std::span<const decoder::Segment> words, bool ends_sentence);

  // Words committed to the document: what kRecent counts.
  void note_commit(std::span<const decoder::Segment> words);

  // The second model's words for exactly `reading`, cheapest first, each surface once.
  std::vector<std::string> second_words(std::string_view reading) const;

  const Features& weights() const { return cost_.weights(); }

 private:
  struct Hyp {
    double score;
    SearchState state;
    int node;  // the node that led here (-1: the start)
    int prev;  // the hypothesis before, in hyps_
  };
  // What one run of the search is asked for: its paths, the beam's sizes and, for score_of,
  // the only segments (and texts) its nodes may have.
  struct Run {
    int nbest = 1;
    std::size_t beam = 0;
    std::size_t per_state = 1;
    const decoder::Path* spelled = nullptr;
  };
  using Ways = std::vector<std::pair<std::uint16_t, double>>;

  // The one kernel: the lattice of `reading`, pruned, searched by the beam, its ends closed.
  std::vector<ScoredPath> run(std::string_view reading, std::span<const int> constraint,
                              const SearchContext& context, const Run& how);
  // Marks recent_ and sets own_score_ for the lattice's nodes.
  void score_nodes();
  void mark_recent();
  // The pruning pass: forward and backward over the lattice by the nodes' estimates and the
  // connections of their ids; kept_ marks the nodes a path within `margin` of the best has.
  void prune(std::uint16_t start_rid, bool ends_sentence, double margin);
  void prune_forward(std::uint16_t start_rid);
  void prune_backward(bool ends_sentence);
  void keep_close_to_best(double margin);
  // Keeps only the nodes of `spelled`'s segments and texts.
  void keep_spelled(const decoder::Path& spelled);
  // The beam from `start` over the kept nodes.
  void beam(const SearchState& start, const Run& how);
  void select(std::vector<int>& list, const Run& how);
  void expand(int from_index, int node, std::vector<int>& into);
  // The paths that reach the reading's end, closed where it ends a sentence, best first.
  std::vector<ScoredPath> ends(bool ends_sentence, const Run& how);
  // The nodes of the path that ends in hypothesis `hyp`, first to last.
  std::vector<int> chain(int hyp) const;
  decoder::Path trace(const std::vector<int>& nodes) const;
  // The features of a path through `nodes`, scored edge by edge as the search scored it.
  Features features_of(const std::vector<int>& nodes, bool ends_sentence) const;
  void remember(const std::vector<int>& nodes);
  const LatticeNode& node(int k) const { return lattice_.nodes()[static_cast<std::size_t>(k)]; }

  // Where the node spelling `segment` as the last word before a reading ended both models.
  struct Ending {
    decoder::Segment segment;
    std::vector<std::uint32_t> words;
    std::uint16_t rid;
  };

  const decoder::LanguageModel& trigram_;
  const mozc::MozcModel& second_;
  EdgeCost cost_;
  SearchOptions options_;
  JointLattice lattice_;
  JointLattice word_lattice_;      // context_after's, of one word's reading
  std::vector<double> own_score_;  // by node
  std::vector<char> recent_;       // by node: committed lately
  // The pruning pass's scratch space, kept between calls.
  struct Scratch {
    std::vector<double> estimate;
    std::vector<std::vector<int>> ending;
    std::vector<double> forward;
    std::vector<double> backward;
    Ways arrivals;
    Ways departures;
    Ways rid_best;
    std::vector<std::pair<double, int>> starting;
    std::vector<int> slot;  // by key: its place in the ways being gathered, or -1
  };
  Scratch scratch_;
  std::vector<std::uint64_t> recent_words_;  // hashes of reading and surface, the latest last
  std::vector<std::uint64_t> recent_sorted_;
  // A bit for each of recent_words_, by the hash's top bits: most nodes are told apart by it.
  std::array<std::uint64_t, 64> recent_bits_{};
  std::vector<char> kept_;  // by node, after pruning
  SearchState start_;       // of the last run
  std::vector<Hyp> hyps_;
  std::vector<std::vector<int>> at_;  // hypotheses by the character they reach
  std::vector<int> chosen_;           // the beam's scratch space
  std::vector<Ending> endings_;
};

}  // namespace rozu::host::search
