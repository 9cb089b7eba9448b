/*
 * Checks MaskedLmScorer on a tiny model against stored results, in both masking modes. Each
 * comparison opens the model, scores a case's candidates after their left context and compares
 * them one by one within the tolerance that near gives. The scorer's third argument sets the mix:
 * 0.0 must give the "pll" values, 1.0 the "together" values, and the default a blend of the two.
 * The last test covers empty and identical candidates and the cutting of a long context.
 */
#include "host/neural/candidate_scorer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/neural/masked_lm.h"
#include "host/text/utf8.h"
#include "tests/host/neural/tiny_model.h"

namespace rozu::host::neural {
namespace {

using testing::near;
using testing::tiny_model_expected;
using testing::tiny_model_folder;

TEST(MaskedLmScorer, GivesTransformersPseudoLogLikelihoodsInBothModes) {
  std::string why;
  const auto model = MaskedLm::open(tiny_model_folder(), &why);
  ASSERT_NE(model, nullptr) << why;
  for (const auto& [mode, which] :
       {std::pair{"all", MaskedTokens::kAll}, std::pair{"differing", MaskedTokens::kDiffering}}) {
    MaskedLmScorer scorer(*model, which, 0.0);
    for (const auto& c : tiny_model_expected()["cases"]) {
      const auto before = c["before"].get<std::string>();
      const auto candidates = c["candidates"].get<std::vector<std::string>>();
      SCOPED_TRACE(std::string(mode) + " after \"" + before + "\"");
      const auto expected = c[mode]["pll"].get<std::vector<double>>();
      // The scorer lives through all the cases of a mode and its row count keeps growing, so only
      // the difference belongs to this call.
      const std::size_t rows_before = scorer.rows_scored();
      const auto got = scorer.score(before, candidates);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], near(expected[i])) << candidates[i];
      }
      // Each distinct candidate's rows are scored once; transformers' tool scores each.
      std::size_t rows = c[mode]["rows"].size();
      // For candidates A, B, A the stored rows count A twice. At i = 2 the match at j = 0 takes
      // off the rows whose first element is 2; the break keeps a further copy from being taken off
      // twice.
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (candidates[j] == candidates[i]) {
            for (const auto& r : c[mode]["rows"]) rows -= r[0].get<std::size_t>() == i ? 1 : 0;
            break;
          }
        }
      }
      EXPECT_EQ(scorer.rows_scored() - rows_before, rows);
    }
  }
}

// The all-at-once log-likelihood, alone and in the blend the program uses.
TEST(MaskedLmScorer, GivesTransformersAllAtOnceLogLikelihoodsAndTheirBlend) {
  std::string why;
  const auto model = MaskedLm::open(tiny_model_folder(), &why);
  ASSERT_NE(model, nullptr) << why;
  for (const auto& [mode, which] :
       {std::pair{"all", MaskedTokens::kAll}, std::pair{"differing", MaskedTokens::kDiffering}}) {
    MaskedLmScorer together(*model, which, 1.0);
    MaskedLmScorer blend(*model, which);
    for (const auto& c : tiny_model_expected()["cases"]) {
      const auto before = c["before"].get<std::string>();
      const auto candidates = c["candidates"].get<std::vector<std::string>>();
      SCOPED_TRACE(std::string(mode) + " after \"" + before + "\"");
      const auto expected = c[mode]["together"].get<std::vector<double>>();
      const auto pll = c[mode]["pll"].get<std::vector<double>>();
      const auto got = together.score(before, candidates);
      const auto blended = blend.score(before, candidates);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], near(expected[i])) << candidates[i];
        // With a share of 0.25, for example, a pll of -4 and a together of -2 would mix to -3.5.
        const double mixed = (1 - kSpanShare) * pll[i] + kSpanShare * expected[i];
        EXPECT_NEAR(blended[i], mixed, near(mixed)) << candidates[i];
      }
    }
  }
}

TEST(MaskedLmScorer, ScoresNothingWithoutCandidatesOrDifferences) {
  std::string why;
  const auto model = MaskedLm::open(tiny_model_folder(), &why);
  ASSERT_NE(model, nullptr) << why;
  MaskedLmScorer differing(*model, MaskedTokens::kDiffering);
  EXPECT_TRUE(differing.score("私は", {}).empty());
  // Equal candidates have no differing token to mask, so each sum stays at exactly 0 and the model
  // runs no row.
  const std::vector<std::string> same = {"学校", "学校"};
  EXPECT_EQ(differing.score("私は", same), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(differing.rows_scored(), 0u);
  // A long left context is cut to its last characters: the same scores as that part alone.
  MaskedLmScorer all(*model, MaskedTokens::kAll);
  const std::vector<std::string> candidates = {"雨です。", "雪です。"};
  std::string context;
  // Six characters ten times make 60. The check says something only while kContextCharacters is
  // below that; otherwise both calls get the same text.
  for (int i = 0; i < 10; ++i) context += "今日の天気は";
  EXPECT_EQ(all.score(context, candidates),
            all.score(utf8_tail(context, kContextCharacters), candidates));
}

}  // namespace
}  // namespace rozu::host::neural
