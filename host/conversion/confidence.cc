/*
 * Multiplies one factor per doubt into a confidence and joins the reasons, smallest factor first;
 * evidence left at its defaults gives 1 and an empty reason.
 */
#include "host/conversion/confidence.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace rozu::host {

Confidence assess(const ClauseEvidence& evidence) {
  // The factors below 1, with their reasons.
  std::vector<std::pair<double, const char*>> doubts;
  // An infinite margin means there is no other text to compare with, so it adds no doubt.
  if (std::isfinite(evidence.margin)) {
    const double m = evidence.margin;
    if (m < 0) {
      doubts.emplace_back(0.0, "another conversion scores better");
    } else if (m == 0) {
      doubts.emplace_back(0.0, "another conversion scores as well");
    } else {
      // The factor climbs towards 1 as the margin grows: a margin of 3 gives 3 / (3 + 3) = 0.5,
      // one of 9 gives 0.75.
      doubts.emplace_back(m / (m + kMarginHalf), "another conversion scores nearly as well");
    }
  }
  if (evidence.compared && !evidence.models_agree)
    doubts.emplace_back(kDisagreeFactor, "the models disagree");
  if (evidence.unknown_word) doubts.emplace_back(kUnknownFactor, "a word no dictionary knows");
  if (evidence.kana_left)
    doubts.emplace_back(kKanaLeftFactor, "left in kana where the dictionary has a word");
  if (evidence.learnt_over_models)
    doubts.emplace_back(kLearntFactor, "a learnt choice where the models prefer another");
  // Sorting puts the weightiest reason first; equal factors keep the order of the checks above.
  std::stable_sort(doubts.begin(), doubts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Confidence confidence;
  for (const auto& [factor, reason] : doubts) {
    confidence.value *= factor;
    confidence.reason += (confidence.reason.empty() ? "" : ", ") + std::string(reason);
  }
  return confidence;
}

}  // namespace rozu::host
