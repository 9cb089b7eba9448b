/*
 * Reorders the head of the search's path list by blending each path's cost with a scorer's
 * log-likelihood. Early exits come first: too few paths, a clear winner or an unusable answer
 * leaves the list as it was. The last question and its scores are kept between calls, so asking
 * the same again does not run the scorer.
 */
#include "host/conversion/model_rescorer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "host/text/utf8.h"

namespace rozu::host {

void ModelRescorer::rerank(std::string_view before, std::vector<search::ScoredPath>& paths) {
  const std::size_t n = std::min(options_.paths, paths.size());
  if (n < 2 || paths[1].score - paths[0].score > options_.gate) return;
  std::vector<std::string> texts;
  texts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) texts.push_back(decoder::output_of(paths[i].path));
  if (texts != last_texts_ || before != last_before_) {
    last_scores_ = scorer_.score(before, texts);
    last_texts_ = texts;
    last_before_ = before;
  }
  // A score that is no number (a model gone wrong) says nothing: the search's order stands.
  if (last_scores_.size() != n || !std::all_of(last_scores_.begin(), last_scores_.end(),
                                               [](double v) { return std::isfinite(v); }))
    return;
  ++consulted_;
  std::size_t reading = 0;
  for (const decoder::Segment& word : paths[0].path) reading += utf8_length(word.input);
  // With costs 10 and 11 and log-likelihoods -20 and -16, weight 0.425 gives 14.25 and 13.125, so
  // the second path wins; weight 0.075 gives 10.75 and 11.375, and the first stays.
  const double w = reading <= options_.short_reading ? options_.short_weight : options_.weight;
  std::vector<double> combined(n);
  for (std::size_t i = 0; i < n; ++i)
    combined[i] = (1.0 - w) * paths[i].score - w * last_scores_[i];
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so equal sums keep the search's order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return combined[a] < combined[b]; });
  if (order.front() != 0) ++changed_;
  // The paths go through a second vector because moving them within `paths` would overwrite ones
  // still to be placed.
  std::vector<search::ScoredPath> head;
  head.reserve(n);
  for (std::size_t i : order) head.push_back(std::move(paths[i]));
  std::move(head.begin(), head.end(), paths.begin());
}

}  // namespace rozu::host
