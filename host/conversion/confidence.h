// How sure the input method is of a committed conversion: the evidence an engine gathers on one
// committed clause (or on neighbouring clauses that the engine's analyses split differently,
// taken together), and the one function that turns it into a confidence and a reason in words.
// A review of a run lists the conversions whose confidence is below kReviewThreshold.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace rozu::host {

// What an engine knows of one committed clause beyond its text. The defaults are the evidence of
// an engine that knows nothing: nothing speaks against the clause.
struct ClauseEvidence {
  // How many committed clauses, in order, this evidence covers (at least one), and their text.
  std::size_t clauses = 1;
  std::string text;

  // A second model converted the reading too; `models_agree`: both models' best analyses give
  // this span the committed text.
  bool compared = false;
  bool models_agree = true;
  // How much better the commit scores than the same commit with the best other text for this
  // span, in the engine's score (the system engine's: the joint search's weighted features,
  // 1 per factor of ten of the trigram's probability); 0 when nothing tells them apart,
  // infinity when there is no other text.
  double margin = std::numeric_limits<double>::infinity();
  // A word of it that no model or dictionary knows (kana passed through as they are).
  bool unknown_word = false;
  // Left in kana where the dictionary has a word for the reading.
  bool kana_left = false;
  // A learnt choice put the committed text first where the models prefer another (the first of
  // the alternatives then); what the models say of their own text is not evidence on it.
  bool learnt_over_models = false;
  // Other texts for the span, best first (at most kMaxAlternatives).
  std::vector<std::string> alternatives;

  friend bool operator==(const ClauseEvidence&, const ClauseEvidence&) = default;
};

inline constexpr std::size_t kMaxAlternatives = 3;

struct Confidence {
  double value = 1.0;  // from 0 (surely wrong) to 1 (nothing speaks against it)
  std::string reason;  // what speaks against it, in words, the weightiest first; empty for nothing
};

// The confidence of a committed clause from its evidence: the product of one factor per doubt,
// each below 1 only where its evidence speaks against the clause:
//   a margin m (the best other text scores)    m / (m + kMarginHalf) for m > 0; 0 for m <= 0
//   the models disagree                        kDisagreeFactor
//   a word no model or dictionary knows        kUnknownFactor
//   kana left where the dictionary has a word  kKanaLeftFactor
//   a learnt choice the models do not prefer   kLearntFactor
// The margin carries most of the weight: it already sets the other model's text, scored by both
// models, beside the committed one, so the disagreement itself adds little (measured on the
// development files with tools/review_bench). An unknown word alone falls below kReviewThreshold,
// and so does a learnt choice the models do not prefer, so that a review shows where what was
// learnt overruled them.
Confidence assess(const ClauseEvidence& evidence);

inline constexpr double kMarginHalf = 3.0;
inline constexpr double kDisagreeFactor = 0.95;
inline constexpr double kUnknownFactor = 0.45;
inline constexpr double kKanaLeftFactor = 0.8;
inline constexpr double kLearntFactor = 0.4;

// Conversions below this confidence are listed for review: with nothing else against it, a clause
// whose best other text scores within about 2.6 of it. Set from the development files with
// tools/review_bench: at it about a third of the lines of documentation (docs-dev) are flagged,
// holding nearly three quarters of the wrong ones.
inline constexpr double kReviewThreshold = 0.46;

}  // namespace rozu::host
