// The language model's second opinion on the search's best paths, with a scorer of our own.
#include "host/conversion/model_rescorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/conversion/decoder_converter.h"
#include "host/conversion/learning.h"

namespace rozu::host::testing {
namespace {

// Likes some texts more than others; records what it was asked.
class FakeScorer : public neural::CandidateScorer {
 public:
  // The liking is a log-likelihood, so a higher number means a text the model finds more probable.
  explicit FakeScorer(std::map<std::string, double> liking) : liking_(std::move(liking)) {}
  std::vector<double> score(std::string_view before,
                            std::span<const std::string> candidates) override {
    // Counts requests that reach the scorer, so a test can tell a fresh question from one the
    // rescorer answered by itself.
    ++calls;
    last_before = before;
    // Copied, because the span and the view above only borrow the caller's memory for the length
    // of the call.
    asked.assign(candidates.begin(), candidates.end());
    std::vector<double> scores;
    // A text without a liking scores 0. The count comes first because operator[] alone would add
    // the unknown text to the map.
    for (const std::string& c : candidates) scores.push_back(liking_.count(c) ? liking_[c] : 0.0);
    return scores;
  }
  int calls = 0;
  std::string last_before;
  std::vector<std::string> asked;

 private:
  std::map<std::string, double> liking_;
};

// A reading longer than a short one, over two words.
constexpr const char* kReading = "ななつの|よみだ";

// Cuts the reading at the bar into two words and puts the whole text on the first. The second word
// has an empty output, so the path's output is just the text: "A" over ななつの and nothing over よみだ.
// Without a bar, substr takes the whole reading and the path has one word.
std::vector<search::ScoredPath> paths_of(const std::vector<std::pair<const char*, double>>& list,
                                         std::string_view reading = kReading) {
  const std::size_t bar = reading.find('|');
  std::vector<search::ScoredPath> paths;
  for (const auto& [text, score] : list) {
    search::ScoredPath p;
    p.path = {{std::string(reading.substr(0, bar)), text}};
    if (bar != std::string_view::npos) p.path.push_back({std::string(reading.substr(bar + 1)), ""});
    p.score = score;
    paths.push_back(p);
  }
  return paths;
}

std::vector<std::string> texts_of(const std::vector<search::ScoredPath>& paths) {
  std::vector<std::string> texts;
  for (const search::ScoredPath& p : paths) texts.push_back(decoder::output_of(p.path));
  return texts;
}

TEST(ModelRescorer, OrdersTheFirstPathsByTheWeightedSumWhereTheGateLetsTheModelIn) {
  struct Case {
    const char* name;
    // In order: the model's weight, the widest gap between the first two paths at which it is
    // asked, how many paths it may reorder and, where given, the longest reading in characters
    // that counts as short and the weight for it.
    RescoreOptions options;
    std::vector<std::pair<const char*, double>> paths;
    // The weighted sums are costs, so the lowest comes first: 6, 6.5, 2 and -12.5 for A to D give
    // D, C, A, B.
    std::vector<std::string> expected;
    int calls;
    // Cases that leave it out get kReading with 4 + 3 = 7 characters. むっつの|よみ has 4 + 2 = 6, the
    // longest that a limit of 6 still calls short.
    const char* reading = kReading;
  };
  // The model likes C by 10 and D by 40 (log-likelihoods); A and B it gives 0.
  const Case cases[] = {
      // 0.5 * (12, 13, 14, 15) - 0.5 * (0, 0, 10, 40) = (6, 6.5, 2, -12.5).
      {"the model reorders the four",
       {0.5, 4.0, 4},
       {{"A", 12}, {"B", 13}, {"C", 14}, {"D", 15}},
       {"D", "C", "A", "B"},
       1},
      // Only the first three are its to order: D stays last.
      {"only the first paths",
       {0.5, 4.0, 3},
       {{"A", 12}, {"B", 13}, {"C", 14}, {"D", 15}},
       {"C", "A", "B", "D"},
       1},
      // Weight 0.1: 0.9 * (12, 13, 14) - 0.1 * (0, 0, 10) = (10.8, 11.7, 11.6).
      {"a small weight moves less",
       {0.1, 4.0, 3},
       {{"A", 12}, {"B", 13}, {"C", 14}},
       {"A", "C", "B"},
       1},
      // The second path lies 5 above the first: the search is sure, the model is not asked.
      {"the gate is shut", {0.5, 4.0, 4}, {{"A", 12}, {"B", 17}, {"C", 18}}, {"A", "B", "C"}, 0},
      {"at the gate it is open",
       {0.5, 5.0, 4},
       {{"A", 12}, {"B", 17}, {"C", 18}},
       {"C", "A", "B"},
       1},
      {"one path has nothing to order", {0.5, 4.0, 4}, {{"A", 12}}, {"A"}, 0},
      // A reading of at most 6 characters takes weight 0.1:
      // 0.9 * (12, 13, 14, 15) - 0.1 * (0, 0, 10, 40) = (10.8, 11.7, 11.6, 9.5).
      {"a short reading weighs the model less",
       {0.5, 4.0, 4, 6, 0.1},
       {{"A", 12}, {"B", 13}, {"C", 14}, {"D", 15}},
       {"D", "A", "C", "B"},
       1,
       "むっつの|よみ"},
      {"a reading one longer is not short",
       {0.5, 4.0, 4, 6, 0.1},
       {{"A", 12}, {"B", 13}, {"C", 14}, {"D", 15}},
       {"D", "C", "A", "B"},
       1,
       "ななつの|よみだ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are new for each case: the call count must start at 0, and a rescorer remembers earlier
    // answers.
    FakeScorer scorer({{"C", 10.0}, {"D", 40.0}});
    ModelRescorer rescorer(scorer, c.options);
    std::vector<search::ScoredPath> paths = paths_of(c.paths, c.reading);
    rescorer.rerank("前の文。", paths);
    EXPECT_EQ(texts_of(paths), c.expected);
    EXPECT_EQ(scorer.calls, c.calls);
    if (c.calls > 0) {
      EXPECT_EQ(scorer.last_before, "前の文。");
    }
    // The paths keep the search's own scores.
    for (const search::ScoredPath& p : paths) {
      // Matched by text, not by position, since rerank has moved the paths.
      for (const auto& [text, score] : c.paths) {
        if (decoder::output_of(p.path) == text) {
          EXPECT_EQ(p.score, score);
        }
      }
    }
  }
}

// One bad score discards the whole reply. B's score is good and would bring it to 0.5 * 13 - 0.5 *
// 10 = 1.5, ahead of A's 6, so an unchanged A, B, C shows that it was not used either. Such a
// reply does not count as consulted.
TEST(ModelRescorer, KeepsTheSearchsOrderWhenAScoreIsNoNumber) {
  for (const double bad : {std::nan(""), -HUGE_VAL}) {
    FakeScorer scorer({{"B", 10.0}, {"C", bad}});
    ModelRescorer rescorer(scorer, {0.5, 4.0, 4});
    std::vector<search::ScoredPath> paths = paths_of({{"A", 12}, {"B", 13}, {"C", 14}});
    rescorer.rerank("x", paths);
    EXPECT_EQ(texts_of(paths), (std::vector<std::string>{"A", "B", "C"})) << bad;
    EXPECT_EQ(rescorer.consulted(), 0u);
  }
}

TEST(ModelRescorer, AsksOnceForTheSameQuestion) {
  FakeScorer scorer({{"B", 10.0}});
  ModelRescorer rescorer(scorer, {0.5, 4.0, 4});
  for (int i = 0; i < 3; ++i) {
    // Built anew each round because rerank reorders in place; otherwise the next round would start
    // with B already first.
    std::vector<search::ScoredPath> paths = paths_of({{"A", 12}, {"B", 13}});
    rescorer.rerank("x", paths);
    EXPECT_EQ(decoder::output_of(paths.front().path), "B");
  }
  EXPECT_EQ(scorer.calls, 1);
  std::vector<search::ScoredPath> paths = paths_of({{"A", 12}, {"B", 13}});
  // The same candidates after another text are another question, so the scorer is called again.
  rescorer.rerank("y", paths);
  EXPECT_EQ(scorer.calls, 2);
  // Remembered answers count too: three rounds with "x" and one with "y", each moving B ahead of
  // A.
  EXPECT_EQ(rescorer.consulted(), 4u);
  EXPECT_EQ(rescorer.changed(), 4u);
}

// The system converter with a scorer that likes 講演: it comes first, the model is told what was
// committed before, and a learnt choice still wins over the model's.
TEST(ModelRescorer, LeadsTheSystemConvertersFirstCandidatesButNotALearntChoice) {
  auto scorer = std::make_shared<FakeScorer>(std::map<std::string, double>{{"講演", 100.0}});
  EngineOptions options;
  options.scorer = scorer;
  // The gate is wide enough to let the model in on practically any gap, and a short length of 0
  // leaves the four characters of こうえん at the full weight 0.9. A liking of 100 then takes 90 off
  // the sum of 講演.
  options.rescore = {0.9, 1e9, 4, 0};
  std::string why;
  std::string warning;
  std::unique_ptr<DecoderConverter> converter = DecoderConverter::create(options, &why, &warning);
  ASSERT_NE(converter, nullptr) << why;
  if (!converter->combined()) GTEST_SKIP() << "no second model (install mozc-server)";

  std::vector<Clause> first = converter->convert("きょうは", {}, Segmentation::kMultiClause);
  // Index 0 for each clause commits its first candidate, the same texts that are joined below.
  converter->commit(first, std::vector<size_t>(first.size(), 0));
  std::string committed;
  for (const Clause& c : first) committed += c.candidates.front();

  std::vector<Clause> clauses = converter->convert("こうえん", {}, Segmentation::kMultiClause);
  ASSERT_EQ(clauses.size(), 1u);
  EXPECT_EQ(clauses[0].candidates.front(), "講演");
  // The committed text was not passed to convert, so the converter must have kept it from the
  // commit.
  EXPECT_EQ(scorer->last_before, committed);
  EXPECT_GE(scorer->asked.size(), 2u);

  LearningStore store("");
  store.learn("こうえん", "公演");
  // Wraps the same converter, whose model still prefers 講演, so 公演 can only come first through the
  // learnt choice.
  LearningConverter learning(*converter, store);
  clauses = learning.convert("こうえん", {}, Segmentation::kMultiClause);
  ASSERT_EQ(clauses.size(), 1u);
  EXPECT_EQ(clauses[0].candidates.front(), "公演");
}

}  // namespace
}  // namespace rozu::host::testing
