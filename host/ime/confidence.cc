/*
 * Multiplies the doubts together, while the reason comes from the smallest factor alone:
 * disagreeing models and a margin of 1 give 0.3 * 0.5 = 0.15, with the disagreement as reason.
 */
#include "host/ime/confidence.h"

#include <cmath>

namespace rozu::host {

Confidence assess(const ClauseEvidence& evidence) {
  Confidence confidence;
  double lowest = 1.0;  // the factor that lowers it most so far
  auto apply = [&](double factor, const char* reason) {
    confidence.value *= factor;
    // Strictly less, so on a tie the earlier reason stays.
    if (factor < lowest) {
      lowest = factor;
      confidence.reason = reason;
    }
  };
  if (evidence.compared && !evidence.models_agree) apply(kDisagreeFactor, "the models disagree");
  // An infinite margin would give infinity / infinity, not a number.
  if (std::isfinite(evidence.margin)) {
    const double m = evidence.margin;
    apply(m <= 0 ? 0.0 : m / (m + kMarginHalf), "another conversion scores about as well");
  }
  if (evidence.unknown_word) apply(kUnknownFactor, "a word no dictionary knows");
  if (evidence.kana_left) apply(kKanaLeftFactor, "left in kana where the dictionary has a word");
  return confidence;
}

}  // namespace rozu::host
