// The joint search over the shipped models: its paths and their scores, the clauses the caller
// fixes, the context before a reading, and the nodes a model spells by its own words.
#include "host/search/joint_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/conversion/decoder_converter.h"
#include "host/search/joint_lattice.h"

namespace rozu::host::search {
namespace {

// Joins the readings of the path's clauses. When the result equals the reading searched, the
// clauses cover it in order with no gap and no overlap.
std::string input_of(const decoder::Path& path) {
  std::string in;
  for (const decoder::Segment& s : path) in += s.input;
  return in;
}

// Opens the shipped models anew for each test. search_ is obtained from converter_ and is not
// deleted here, so converter_ has to stay alive as long as search_ is used.
class JointSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    converter_ = DecoderConverter::create(&why);
    ASSERT_NE(converter_, nullptr) << why;
    // A converter that cannot be made is a failure, but a missing second model only skips the
    // test. Skipping in SetUp keeps the test body from running, so no test sees search_ while it
    // is still null.
    if (!converter_->combined()) GTEST_SKIP() << "no second model: install mozc-server";
    search_ = converter_->joint();
  }
  std::unique_ptr<DecoderConverter> converter_;
  JointSearch* search_ = nullptr;
};

TEST_F(JointSearchTest, PathsCoverTheReadingBestFirstScoredByTheirFeatures) {
  const char* readings[] = {
      "わたしはがくせい", "きょうはいいてんきですね。", "ふぁいるめいちかん", "ａ、（いち）", "ゑ",
      "くうはく"};
  for (const char* reading : readings) {
    SCOPED_TRACE(reading);
    // Each reading is searched both as a finished sentence and as one that goes on, since the end
    // of the sentence is part of the trigram's context.
    for (bool ends : {true, false}) {
      SearchContext context;
      context.trigram.ends_sentence = ends;
      const std::vector<ScoredPath> paths = search_->search(reading, 8, {}, context);
      ASSERT_FALSE(paths.empty());
      std::vector<std::string> outputs;
      for (std::size_t k = 0; k < paths.size(); ++k) {
        EXPECT_EQ(input_of(paths[k].path), reading);
        // The score is the weighted sum of the path's features, so the search may not add a cost
        // that no feature shows. The tolerance allows for sums made in another order.
        EXPECT_NEAR(paths[k].score, dot(search_->weights(), paths[k].features), 1e-6);
        if (k > 0) {
          // Scores are costs: the lowest comes first, and equal neighbours are allowed.
          EXPECT_LE(paths[k - 1].score, paths[k].score);
        }
        const std::string out = decoder::output_of(paths[k].path);
        // Counted before this output is added, so 0 means no better path already gave the same
        // text, even one cut into other clauses.
        EXPECT_EQ(std::count(outputs.begin(), outputs.end(), out), 0) << out;
        outputs.push_back(out);
      }
      // The first path asked alone is the first of the list.
      EXPECT_EQ(decoder::output_of(search_->search(reading, 1, {}, context).front().path),
                outputs.front());
    }
  }
}

TEST_F(JointSearchTest, FixedClausesAreKept) {
  struct Case {
    // Where the fixed clauses end, in characters from the start of the reading: {4, 8} cuts わたしは
    // and がくせい, while {2} fixes わた alone and leaves the other six characters to be cut freely.
    std::vector<int> constraint;
    std::vector<std::string> leading;
  };
  const Case cases[] = {
      {{2}, {"わた"}},
      {{4, 8}, {"わたしは", "がくせい"}},
      {{3}, {"わたし"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leading.back());
    const auto paths = search_->search("わたしはがくせい", 5, c.constraint, SearchContext{});
    ASSERT_FALSE(paths.empty());
    for (const ScoredPath& p : paths) {
      // There may be more clauses than the fixed ones but never fewer; stopping here also keeps
      // the indexing below within the path.
      ASSERT_GE(p.path.size(), c.leading.size());
      for (std::size_t i = 0; i < c.leading.size(); ++i) EXPECT_EQ(p.path[i].input, c.leading[i]);
      EXPECT_EQ(input_of(p.path), "わたしはがくせい");
    }
  }
}

TEST_F(JointSearchTest, TheWordsBeforeAreTheContext) {
  const SearchContext alone = search_->context_after({}, true);
  const std::vector<decoder::Segment> before = {{"てんたいしょう", "点対称"}, {"の", "の"}};
  const SearchContext after = search_->context_after(before, true);
  // Two words stand before the reading, so both places of the trigram's history must have moved
  // off the sentence start, and the second model must no longer link from the sentence boundary.
  EXPECT_NE(after.trigram.last, decoder::DecodeContext::kStart);
  EXPECT_NE(after.trigram.before_last, decoder::DecodeContext::kStart);
  EXPECT_NE(after.second_rid, mozc::kSentenceBoundaryId);
  const auto first = search_->search("いち", 1, {}, alone);
  const auto second = search_->search("いち", 1, {}, after);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(decoder::output_of(second.front().path), "位置");
  // The same words score otherwise after other words.
  EXPECT_NE(first.front().features[kTrigramCost], second.front().features[kTrigramCost]);
}

TEST_F(JointSearchTest, NodesSayWhatEachModelKnowsOfThem) {
  std::string error;
  const auto second = mozc::MozcModel::open(mozc::MozcOptions{}, error);
  ASSERT_NE(second, nullptr) << error;
  JointLattice lattice(converter_->model(), *second);
  // Finds the node that spans the whole reading with this surface. The pointer leads into the
  // lattice's own nodes, so it is used only until the next build().
  auto node = [&](const char* surface) -> const LatticeNode* {
    for (const LatticeNode& n : lattice.nodes()) {
      if (n.begin == 0 && n.end == lattice.length() && lattice.surface(n) == surface) return &n;
    }
    return nullptr;
  };
  lattice.build("くうはく");
  ASSERT_NE(node("空白"), nullptr);
  EXPECT_EQ(node("空白")->own()[kSymbolInside], 0.0);
  ASSERT_NE(node("　"), nullptr);  // the second model's symbol entry
  EXPECT_EQ(node("　")->own()[kSymbolInside], 1.0);
  // Every character can stay as it is.
  lattice.build("ゑゐ");
  for (int i = 0; i < lattice.length(); ++i) {
    bool kept = false;
    // The nodes that begin at character i are those from first(i) up to first(i + 1). For the last
    // character this asks for first(length()), which therefore has to be valid too.
    for (int k = lattice.first(i); k < lattice.first(i + 1); ++k) {
      const LatticeNode& n = lattice.nodes()[static_cast<std::size_t>(k)];
      kept = kept || (n.end == i + 1 && lattice.surface(n) == lattice.reading(i, i + 1));
    }
    EXPECT_TRUE(kept) << i;
  }
  // A word of one model that the other lacks as one word is spelt by the other's own words.
  lattice.build("ふぁいるめいちかん");
  bool split = false;
  for (const LatticeNode& n : lattice.nodes()) {
    // Split and lacking exclude each other: a split node has at least two trigram words to stand
    // for it, so it is not marked as unknown to the trigram.
    if (n.own()[kTrigramSplit] == 1.0) {
      split = true;
      EXPECT_GT(lattice.words(n).size(), 1u);
      EXPECT_EQ(n.own()[kTrigramLacks], 0.0);
    }
  }
  EXPECT_TRUE(split);
}

TEST_F(JointSearchTest, ALatticeIsTheSameWhetherItsSpansAreMadeOrKept) {
  std::string error;
  const auto second = mozc::MozcModel::open(mozc::MozcOptions{}, error);
  ASSERT_NE(second, nullptr) << error;
  // One lattice builds readings that share spans (kept from before), the other each anew.
  JointLattice reused(converter_->model(), *second);
  struct Case {
    const char* reading;
    std::vector<int> constraint;
    const Features* weights;
  };
  // The order matters, as reused carries its spans from one case to the next. わたし begins at 0 in
  // the first reading and at 5 in the second; the third case changes only the weights, and the
  // fourth returns to the first reading with a clause end at 3. A span kept with an old position,
  // weight or constraint would show up as a difference.
  const Case cases[] = {
      {"わたしはがくせいです", {}, &kNeutralWeights},
      {"がくせいはわたしです", {}, &kNeutralWeights},
      {"がくせいはわたしです", {}, &kWeights},
      {"わたしはがくせいです", {3}, &kWeights},
      {"かんじのへんかんはかんたんです", {}, &kWeights},
      {"へんかんのかんじ", {}, &kWeights},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    // Made inside the loop so that it has no spans from earlier cases.
    JointLattice fresh(converter_->model(), *second);
    fresh.build(c.reading, c.constraint, *c.weights);
    reused.build(c.reading, c.constraint, *c.weights);
    // Nodes are compared index by index, so their order must agree as well, and a differing count
    // has to stop the test before the loop reads past the shorter list.
    ASSERT_EQ(reused.nodes().size(), fresh.nodes().size());
    for (std::size_t k = 0; k < fresh.nodes().size(); ++k) {
      const LatticeNode& a = reused.nodes()[k];
      const LatticeNode& b = fresh.nodes()[k];
      SCOPED_TRACE(fresh.surface(b));
      EXPECT_EQ(a.begin, b.begin);
      EXPECT_EQ(a.end, b.end);
      EXPECT_EQ(reused.surface(a), fresh.surface(b));
      EXPECT_TRUE(std::ranges::equal(reused.words(a), fresh.words(b)));
      EXPECT_EQ(a.lid, b.lid);
      EXPECT_EQ(a.rid, b.rid);
      EXPECT_EQ(a.cost, b.cost);
      EXPECT_EQ(a.unigram, b.unigram);
      EXPECT_EQ(a.word_hash, b.word_hash);
      // Compared exactly, without a tolerance: a kept span must give the very values that making
      // it again would.
      EXPECT_EQ(a.own(), b.own());
    }
  }
}

}  // namespace
}  // namespace rozu::host::search
