// A language model's second opinion on the search's best paths at a conversion point: where the
// search is unsure (its first two paths' costs lie close), the model scores the first few paths'
// texts given the text committed before them, and the paths are ordered by one weighted sum of
// the search's cost and the model's log-likelihood, weighed less where the reading is short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/neural/candidate_scorer.h"
#include "host/search/joint_search.h"

namespace rozu::host {

struct RescoreOptions {
  // The combined score of a path is (1 - weight) * cost - weight * log-likelihood (lower is
  // better); tools/tune_weights' companion nbest_dump gives the lists it is fitted on.
  double weight = 0.425;
  // The model is asked only where the second path's cost is at most this above the first's.
  double gate = 4.0;
  // How many of the best paths it orders.
  std::size_t paths = 4;
  // A reading of at most `short_reading` characters (a phrase typed on its own) gives the model
  // too little to judge by, without the words that follow it: there the weight is `short_weight`.
  std::size_t short_reading = 6;
  double short_weight = 0.075;
};

class ModelRescorer {
 public:
  // `scorer` must outlive the rescorer.
  ModelRescorer(neural::CandidateScorer& scorer, RescoreOptions options)
      : scorer_(scorer), options_(options) {}

  const RescoreOptions& options() const { return options_; }

  // Orders the first options().paths of `paths` (best first by the search's cost; no two with
  // the same text) by the combined score, where the gate lets the model in; `before` is the
  // text committed before them. The paths' own scores stay the search's.
  void rerank(std::string_view before, std::vector<search::ScoredPath>& paths);

  // Conversion points where the model was asked, and where it changed the first path.
  std::size_t consulted() const { return consulted_; }
  std::size_t changed() const { return changed_; }

 private:
  neural::CandidateScorer& scorer_;
  RescoreOptions options_;
  std::size_t consulted_ = 0;
  std::size_t changed_ = 0;
  // The last question and its answer: the same point is often converted twice (the first
  // candidates, then a clause's list).
  std::string last_before_;
  std::vector<std::string> last_texts_;
  std::vector<double> last_scores_;
};

}  // namespace rozu::host
