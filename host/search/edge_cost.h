// The joint search's one scorer of an edge: it owns the weights and the second model's
// connection costs, and every score of the search (the beam's expansion, the close of a
// reading, a path's feature vector, the pruning pass's estimates) comes from it.
//
// An edge into a node moves the path's state (the trigram's two words and the second model's
// right id) on and yields its terms, the features it adds beyond the node's own; the score is
// the weighted sum of those terms, the feature vector their plain sum.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/decoder/language_model.h"
#include "host/decoder/trigram_step.h"
#include "host/mozc/mozc_model.h"
#include "host/search/features.h"
#include "host/search/joint_lattice.h"

namespace rozu::host::search {

// Where a path stands after its last node.
struct SearchState {
  decoder::TrigramState trigram;
  std::uint16_t rid = mozc::kSentenceBoundaryId;  // the second model's right id
};

// What an edge into a node (or the close of a reading) adds to a path's features beyond the
// node's own.
struct EdgeTerms {
  double trigram_cost = 0.0;    // -log10 P of the node's words after the words before
  double unseen = 0.0;          // of them, the words without a bigram with the word before
  double link = 0.0;            // the second model's connection cost into the node
  double number_counter = 0.0;  // characters of a number before it, when the node is a counter
};

class EdgeCost {
 public:
  // Both models must outlive the cost.
  EdgeCost(const decoder::LanguageModel& trigram, const mozc::MozcModel& second,
           const Features& weights);

  const Features& weights() const { return weights_; }

  // A node's own score: its own features (LatticeNode::own) and kRecent when `recent`.
  double own_score(const LatticeNode& n, bool recent) const {
    return n.own_score(weights_) + weights_[kRecent] * (recent ? 1.0 : 0.0);
  }
  void add_own(Features& f, const LatticeNode& n, bool recent) const {
    add_to(f, n.own());
    f[kRecent] += recent ? 1.0 : 0.0;
  }

  // The edge from a path at `state`, whose last node is `before` (null: none), into `n` with
  // the trigram's `words`; moves `state` into the node.
  EdgeTerms enter(SearchState& state, const LatticeNode* before, const LatticeNode& n,
                  std::span<const std::uint32_t> words) const {
    EdgeTerms t;
    for (std::uint32_t w : words) add_step(t, state.trigram, w);
    t.link = second_->connection_cost(state.rid, n.lid);
    if (before != nullptr && before->number && n.lid == second_->counter_id())
      t.number_counter = before->end - before->begin;
    state.rid = n.rid;
    return t;
  }
  // The close of a reading that ends a sentence, after a path at `state`.
  EdgeTerms close(SearchState& state) const {
    EdgeTerms t;
    add_step(t, state.trigram, trigram_->eos());
    t.link = second_->connection_cost(state.rid, mozc::kSentenceBoundaryId);
    state.rid = mozc::kSentenceBoundaryId;
    return t;
  }

  // `score` with the terms of an edge added, weighted.
  double scored(double score, const EdgeTerms& t) const {
    return score + weights_[kTrigramCost] * t.trigram_cost + weights_[kTrigramUnseen] * t.unseen +
           second_weight_ * t.link + weights_[kNumberCounter] * t.number_counter;
  }
  // The features with the terms of an edge added.
  static void add(Features& f, const EdgeTerms& t) {
    f[kTrigramCost] += t.trigram_cost;
    f[kTrigramUnseen] += t.unseen;
    f[kSecondLinks] += t.link / 1000.0;
    f[kNumberCounter] += t.number_counter;
  }

  // For the pruning pass, which bounds the edges without the trigram's context: a node's
  // estimate (its own score and its words' unigrams), a weighted connection, the number
  // counter's weighted term of a number that goes on into a counter, and whether weighted
  // connections are never below 0.
  double estimate(const LatticeNode& n, double own_score) const {
    return own_score + weights_[kTrigramCost] * n.unigram;
  }
  double link(std::uint16_t rid, std::uint16_t lid) const {
    return second_weight_ * second_->connection_cost(rid, lid);
  }
  double number_counter(const LatticeNode& number) const {
    return weights_[kNumberCounter] * (number.end - number.begin);
  }
  bool counts_numbers() const { return weights_[kNumberCounter] != 0.0; }
  bool links_rise() const { return second_weight_ >= 0.0; }

 private:
  // The trigram's step by `word` from `state`, kept by its state and word: the same step is
  // taken for many hypotheses of a search.
  void add_step(EdgeTerms& t, decoder::TrigramState& state, std::uint32_t word) const;

  const decoder::LanguageModel* trigram_;
  const mozc::MozcModel* second_;
  Features weights_;
  // The connection costs' weight, per 1000 as kSecondLinks counts them.
  double second_weight_;
  // A direct-mapped table of steps by (context, last, word), empty slots marked by a word no
  // model has.
  struct StepMemo {
    decoder::BigramId context;
    std::uint32_t last;
    std::uint32_t word = 0xFFFFFFFFu;
    decoder::TrigramStep step;
  };
  static constexpr std::size_t kStepMemoSize = std::size_t{1} << 13;
  mutable std::vector<StepMemo> step_memo_ = std::vector<StepMemo>(kStepMemoSize);
};

inline void EdgeCost::add_step(EdgeTerms& t, decoder::TrigramState& state,
                               std::uint32_t word) const {
  const std::size_t slot =
      (std::size_t{state.context} * 0x9E3779B1u ^ std::size_t{state.last} * 0x85EBCA77u ^
       std::size_t{word} * 0xC2B2AE3Du) %
      kStepMemoSize;
  StepMemo& memo = step_memo_[slot];
  if (!(memo.context == state.context && memo.last == state.last && memo.word == word))
    memo = {state.context, state.last, word, decoder::score_step(*trigram_, state, word)};
  t.trigram_cost -= memo.step.score;
  t.unseen += memo.step.next == decoder::kNoBigram ? 1.0 : 0.0;
  state = decoder::after(state, word, memo.step);
}

}  // namespace rozu::host::search
