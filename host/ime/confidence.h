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
  // How much better the committed text scores than the best other text for its span, in log10
  // probability; 0 when nothing tells them apart, infinity when there is no other.
  double margin = std::numeric_limits<double>::infinity();
  // A word of it that no model or dictionary knows (kana passed through as they are).
  bool unknown_word = false;
  // Left in kana where the dictionary has a word for the reading.
  bool kana_left = false;
  // Other texts for the span, best first (at most kMaxAlternatives).
  std::vector<std::string> alternatives;

  friend bool operator==(const ClauseEvidence&, const ClauseEvidence&) = default;
};

inline constexpr std::size_t kMaxAlternatives = 3;

struct Confidence {
  double value = 1.0;  // from 0 (surely wrong) to 1 (nothing speaks against it)
  std::string reason;  // what speaks against it most, in words; empty when nothing does
};

// The confidence of a committed clause from its evidence: the product of one factor per doubt,
// each below 1 only when its evidence speaks against the clause:
//   the models disagree                       kDisagreeFactor
//   a narrow margin m (log10 probability)      m / (m + kMarginHalf), for 0 <= m; 0 below 0
//   an unknown word                            kUnknownFactor
//   kana left where the dictionary has a word  kKanaLeftFactor
// The reason names the factor that lowers it most.
Confidence assess(const ClauseEvidence& evidence);

inline constexpr double kDisagreeFactor = 0.3;
inline constexpr double kMarginHalf = 1.0;
inline constexpr double kUnknownFactor = 0.3;
inline constexpr double kKanaLeftFactor = 0.3;

// Conversions below this confidence are listed for review. Set from the development files
// (tools/review_bench).
inline constexpr double kReviewThreshold = 0.4;

}  // namespace rozu::host
