// The confidence of a committed clause from its evidence (assess): one factor per doubt, the
// reasons weightiest first, and which clauses fall below the review's threshold.
#include "host/conversion/confidence.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace rozu::host {
namespace {

ClauseEvidence with_margin(double margin) {
  ClauseEvidence e;
  e.margin = margin;
  return e;
}

// Sets both fields because a disagreement counts only when the models were compared.
ClauseEvidence disagreeing(ClauseEvidence e) {
  e.compared = true;
  e.models_agree = false;
  return e;
}

TEST(Confidence, EvidenceGivesAValueAReasonAndWhetherItIsListed) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Default evidence scores 1.0, so each of these clauses carries just the doubt set on it.
  ClauseEvidence unknown;
  unknown.unknown_word = true;
  ClauseEvidence kana;
  kana.kana_left = true;
  ClauseEvidence learnt;
  learnt.learnt_over_models = true;
  ClauseEvidence uncompared;  // no second model: its "disagreement" is no evidence
  uncompared.models_agree = false;
  // The margin gives 1 / (1 + 3) = 0.25, and the other three doubts multiply it by 0.95, 0.45 and
  // 0.8, down to 0.0855. The reasons run from the smallest factor to the largest, which is why the
  // disagreement comes last.
  ClauseEvidence everything = disagreeing(with_margin(1.0));
  everything.unknown_word = everything.kana_left = true;
  struct Case {
    const char* name;
    ClauseEvidence evidence;
    double value;
    const char* reason;
    bool listed;
  };
  // A margin m from 0 up gives the factor m / (m + 3), and a negative one gives 0. The margins 2.5
  // and 2.6 enclose the review threshold: 2.5 / 5.5 is about 0.455 and listed, 2.6 / 5.6 about
  // 0.464 and not. Adding a disagreement to the latter gives about 0.441, which is listed again.
  const Case cases[] = {
      {"nothing against it", {}, 1.0, "", false},
      {"margin infinite", with_margin(kInf), 1.0, "", false},
      {"margin below 0", with_margin(-0.5), 0.0, "another conversion scores better", true},
      {"margin 0", with_margin(0.0), 0.0, "another conversion scores as well", true},
      {"margin 2.5", with_margin(2.5), 2.5 / 5.5, "another conversion scores nearly as well", true},
      {"margin 2.6", with_margin(2.6), 2.6 / 5.6, "another conversion scores nearly as well",
       false},
      {"margin 6", with_margin(6.0), 6.0 / 9.0, "another conversion scores nearly as well", false},
      {"the models disagree", disagreeing({}), 0.95, "the models disagree", false},
      {"disagreement without a second model", uncompared, 1.0, "", false},
      {"margin 2.6 and disagreement", disagreeing(with_margin(2.6)), 2.6 / 5.6 * 0.95,
       "another conversion scores nearly as well, the models disagree", true},
      {"an unknown word", unknown, 0.45, "a word no dictionary knows", true},
      {"kana left", kana, 0.8, "left in kana where the dictionary has a word", false},
      {"a learnt choice over the models", learnt, 0.4,
       "a learnt choice where the models prefer another", true},
      {"every doubt, weightiest first", everything, 0.25 * 0.95 * 0.45 * 0.8,
       "another conversion scores nearly as well, a word no dictionary knows, left in kana where "
       "the dictionary has a word, the models disagree",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Confidence got = assess(c.evidence);
    // The tolerance absorbs rounding, which depends on the order in which the factors are
    // multiplied.
    EXPECT_NEAR(got.value, c.value, 1e-12);
    EXPECT_EQ(got.reason, c.reason);
    // The comparison is strict, so a value equal to the threshold is not listed.
    EXPECT_EQ(got.value < kReviewThreshold, c.listed);
  }
}

}  // namespace
}  // namespace rozu::host
