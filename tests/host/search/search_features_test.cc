// The joint search's features against values worked out by hand, over the small second model
// of small_models.h: each node's own features, the terms an edge adds (the number before a
// counter, the words committed lately), and the score of a given path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/search/joint_lattice.h"
#include "host/search/joint_search.h"
#include "host/search/weights.h"
#include "tests/host/search/small_models.h"

namespace rozu::host::search::small {
namespace {

// Features with the given ones set and the second model's cost.
Features own_features(double second_cost, std::initializer_list<Feature> ones) {
  Features f{};
  f[kSecondCost] = second_cost;
  f[kNodes] = 1.0;
  for (Feature k : ones) f[k] = 1.0;
  return f;
}

using SearchFeatures = SmallModels;

TEST_F(SearchFeatures, NodesOwnWhatEachModelKnowsOfThem) {
  JointLattice lattice(*trigram_, *second_);
  struct Case {
    const char* reading;
    std::vector<int> constraint;
    const char* surface;
    Features own;
  };
  const Case cases[] = {
      // One entry of the second model, one word of the trigram.
      {"わたし", {}, "私", own_features(0.1, {kOneKanji})},
      // The trigram's word, which the second model spells by two entries and their link.
      {"がくせい", {}, "学生", own_features((900 + 900 + kNounToNoun) / 1000.0, {kSecondSplit})},
      // A clause no word covers: its kana, which neither model spells.
      {"ぺぽ",
       {2},
       "ぺぽ",
       own_features(2 * JointLattice::kStandInCost / 1000.0, {kTrigramLacks, kSecondLacks})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    lattice.build(c.reading, c.constraint);
    const LatticeNode* n = whole(lattice, c.surface);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->own(), c.own);
    EXPECT_DOUBLE_EQ(n->own_score(kWeights), dot(kWeights, c.own));
  }
  // A surface of the trigram's that the second model cannot spell: a stand-in noun.
  lattice.build("がくせい");
  int lacking = 0;
  for (const LatticeNode& n : lattice.nodes()) {
    if (n.begin != 0 || n.end != lattice.length() || n.hiragana || lattice.surface(n) == "学生")
      continue;
    SCOPED_TRACE(std::string(lattice.surface(n)));
    ++lacking;
    EXPECT_EQ(n.own()[kSecondLacks], 1.0);
    EXPECT_EQ(n.cost, JointLattice::kStandInCost);
    EXPECT_EQ(n.lid, kNoun);
  }
  EXPECT_GT(lacking, 0);
}

TEST_F(SearchFeatures, KanaNodesSayWhetherTheTrigramHasThem) {
  // One kana alone: the trigram's word of it where it has one, else its unknown word.
  JointLattice lattice(*trigram_, *second_);
  for (const char* kana : {"は", "ゑ"}) {
    SCOPED_TRACE(kana);
    lattice.build(kana);
    const LatticeNode* n = whole(lattice, kana);
    ASSERT_NE(n, nullptr);
    const bool known = trigram_->find_word(kana, kana).has_value();
    EXPECT_EQ(n->own()[kTrigramLacks], known ? 0.0 : 1.0);
    EXPECT_EQ(lattice.words(*n)[0],
              known ? *trigram_->find_word(kana, kana) : decoder::kUnknownWord);
  }
}

TEST_F(SearchFeatures, ANumberBeforeACounterCountsItsCharacters) {
  JointSearch search(*trigram_, *second_);
  const auto paths = search.search("ごがつじゅうごにち", 8, {}, SearchContext{});
  ASSERT_FALSE(paths.empty());
  bool found = false;
  for (const ScoredPath& p : paths) {
    SCOPED_TRACE(decoder::output_of(p.path));
    // The beam scores a path as its features say.
    EXPECT_NEAR(p.score, dot(kWeights, p.features), 1e-9);
    if (decoder::output_of(p.path) == "五月十五日") {
      found = true;
      // じゅうご is a number of four characters before the counter 日; ご alone is no number.
      EXPECT_EQ(p.features[kNumberCounter], 4.0);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(decoder::output_of(paths.front().path), "五月十五日");
}

TEST_F(SearchFeatures, WordsCommittedLatelyCount) {
  JointSearch search(*trigram_, *second_);
  auto scored = [&](const char* surface) -> const ScoredPath* {
    static std::vector<ScoredPath> paths;
    paths = search.search("わたし", 8, {}, SearchContext{});
    for (const ScoredPath& p : paths) {
      if (decoder::output_of(p.path) == surface) return &p;
    }
    return nullptr;
  };
  const ScoredPath* before = scored("私");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->features[kRecent], 0.0);
  const double score = before->score;
  // Words all of hiragana are not counted.
  const std::vector<decoder::Segment> kana = {{"わたし", "わたし"}};
  search.note_commit(kana);
  const ScoredPath* hiragana = scored("わたし");
  ASSERT_NE(hiragana, nullptr);
  EXPECT_EQ(hiragana->features[kRecent], 0.0);
  const std::vector<decoder::Segment> words = {{"わたし", "私"}};
  search.note_commit(words);
  const ScoredPath* after = scored("私");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->features[kRecent], 1.0);
  EXPECT_NEAR(after->score, score + kWeights[kRecent], 1e-9);
}

TEST_F(SearchFeatures, AGivenPathScoresAsItself) {
  // The best paths of a reading, each scored again as given. (Nodes the second model spells by
  // more than one entry are left out: with the path's clauses fixed, it spells none.)
  JointSearch search(*trigram_, *second_);
  const auto paths = search.search("わたしは", 3, {}, SearchContext{});
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_NE(paths[0].score, paths[1].score);
  for (const ScoredPath& p : paths) {
    SCOPED_TRACE(decoder::output_of(p.path));
    EXPECT_EQ(p.features[kSecondSplit], 0.0);
    const auto score = search.score_of("わたしは", p.path, SearchContext{});
    ASSERT_TRUE(score.has_value());
    EXPECT_NEAR(*score, p.score, 1e-9);
  }
}

}  // namespace
}  // namespace rozu::host::search::small
