// The evidence on a commit from the engine's analyses (compare_analyses): spans cut where every
// analysis has a boundary, agreement per span, the margin to the best other text scored as the
// commit with the span changed, and the committed words no model knows.
#include "host/conversion/path_evidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace rozu::host {
namespace {

decoder::Path path(std::vector<std::pair<std::string, std::string>> words) {
  decoder::Path p;
  for (auto& [input, output] : words) p.push_back({input, output});
  return p;
}

// Scores a path by its whole text from a table (unknown texts score 100).
WordLookups lookups(std::map<std::string, double> costs) {
  WordLookups l;
  l.cost = [costs](const decoder::Path& p) {
    std::string text;
    for (const decoder::Segment& s : p) text += s.output;
    auto it = costs.find(text);
    return it == costs.end() ? 100.0 : it->second;
  };
  l.known = [](const decoder::Segment& s) { return s.output != "こうえん"; };
  l.dictionary = [](const std::string& reading) {
    return reading == "こうえん" ? std::vector<std::string>{"公園", "公演"}
                                 : std::vector<std::string>{};
  };
  return l;
}

TEST(PathEvidence, SpansFollowTheBoundariesEveryModelHas) {
  CommitAnalyses commit;
  commit.readings = {"わたし", "は", "こうえん", "で"};
  commit.texts = {"私", "は", "公園", "で"};
  commit.words = path({{"わたし", "私"}, {"は", "は"}, {"こうえん", "公園"}, {"で", "で"}});
  // The engine's best path is the commit; its others differ in one word each, and one of them
  // spells another reading and is left out.
  commit.nbest = {commit.words,
                  path({{"わたし", "私"}, {"は", "は"}, {"こうえん", "講演"}, {"で", "で"}}),
                  path({{"わたし", "渡し"}, {"は", "は"}, {"こうえん", "公園"}, {"で", "で"}}),
                  path({{"わたし", "私"}, {"は", "歯"}})};
  commit.second = path({{"わたしは", "私は"}, {"こうえん", "公演"}, {"で", "で"}});
  commit.second_others = {{}, {"講演", "公園"}, {"出"}};
  const std::vector<ClauseEvidence> e = compare_analyses(commit, lookups({{"私は公園で", 10.0},
                                                                          {"私は公演で", 10.5},
                                                                          {"私は講演で", 12.0},
                                                                          {"私は公園出", 13.0},
                                                                          {"渡しは公園で", 11.0}}));
  ASSERT_EQ(e.size(), 3u);
  // 私|は is one word of the second model's: one span of two clauses, on which both agree; the
  // engine's third path has a boundary at its end and gives it another text.
  EXPECT_EQ(e[0].clauses, 2u);
  EXPECT_EQ(e[0].text, "私は");
  EXPECT_TRUE(e[0].compared);
  EXPECT_TRUE(e[0].models_agree);
  EXPECT_DOUBLE_EQ(e[0].margin, 1.0);
  EXPECT_EQ(e[0].alternatives, (std::vector<std::string>{"渡しは"}));
  // 公園: the second model says 公演; the other texts of both models best first, each once, the
  // commit's own left out.
  EXPECT_EQ(e[1].text, "公園");
  EXPECT_FALSE(e[1].models_agree);
  EXPECT_DOUBLE_EQ(e[1].margin, 0.5);
  EXPECT_EQ(e[1].alternatives, (std::vector<std::string>{"公演", "講演"}));
  EXPECT_TRUE(e[2].models_agree);
  EXPECT_DOUBLE_EQ(e[2].margin, 3.0);
  EXPECT_EQ(e[2].alternatives, (std::vector<std::string>{"出"}));
  for (const ClauseEvidence& span : e) {
    EXPECT_FALSE(span.unknown_word);
    EXPECT_FALSE(span.kana_left);
  }
}

TEST(PathEvidence, AChoiceTheEngineDoesNotPreferAndAWordNoModelKnows) {
  // The user chose 光宴, a word of neither the trigram nor the dictionary; the engine's best
  // paths say 公園 and 公演, the second model agrees with the commit.
  CommitAnalyses commit;
  commit.readings = {"わたし", "は", "こうえん"};
  commit.texts = {"私", "は", "光宴"};
  commit.words = path({{"わたし", "私"}, {"は", "は"}, {"こうえん", "光宴"}});
  commit.nbest = {path({{"わたし", "私"}, {"は", "は"}, {"こうえん", "公園"}}),
                  path({{"わたし", "私"}, {"は", "は"}, {"こうえん", "公演"}})};
  commit.second = path({{"わたしは", "私は"}, {"こうえん", "光宴"}});
  commit.second_others = {{}, {"公演"}};
  WordLookups l = lookups({{"私は光宴", 20.0}, {"私は公園", 10.0}, {"私は公演", 11.0}});
  l.known = [](const decoder::Segment& s) { return s.output != "光宴"; };
  const std::vector<ClauseEvidence> e = compare_analyses(commit, l);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].text, "私は");
  EXPECT_TRUE(e[0].models_agree);
  EXPECT_TRUE(std::isinf(e[0].margin));
  EXPECT_TRUE(e[0].alternatives.empty());
  EXPECT_FALSE(e[0].unknown_word);
  EXPECT_EQ(e[1].text, "光宴");
  EXPECT_TRUE(e[1].compared);
  EXPECT_FALSE(e[1].models_agree);  // the engine's best path says otherwise
  EXPECT_DOUBLE_EQ(e[1].margin, -10.0);
  EXPECT_EQ(e[1].alternatives, (std::vector<std::string>{"公園", "公演"}));
  EXPECT_TRUE(e[1].unknown_word);
  EXPECT_FALSE(e[1].kana_left);
}

TEST(PathEvidence, KanaTheModelLacksWhereTheDictionaryHasAWord) {
  CommitAnalyses commit;
  commit.readings = {"こうえん"};
  commit.texts = {"こうえん"};
  commit.words = path({{"こうえん", "こうえん"}});
  commit.nbest = {commit.words};
  const std::vector<ClauseEvidence> e = compare_analyses(commit, lookups({}));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_FALSE(e[0].compared);
  EXPECT_TRUE(e[0].kana_left);
  EXPECT_FALSE(e[0].unknown_word);
  EXPECT_EQ(e[0].alternatives, (std::vector<std::string>{"公園", "公演"}));
}

}  // namespace
}  // namespace rozu::host
