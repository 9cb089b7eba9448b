// The lattice decoder over Mozc's data: best paths, the best cost of a given
// surface, and alternatives, on the tests' small data set and on the shipped one.
#include "host/mozc/lattice_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/host/decoder/temp_dir.h"
#include "tests/host/mozc/shipped_model.h"
#include "tests/host/mozc/synthetic_data_set.h"
#include "tools/mozc/best_cost.h"

namespace rozu::host::mozc {
namespace {

using decoder::TempDir;
using namespace synthetic::small;

std::vector<std::string> surfaces(const MozcPath& p) {
  std::vector<std::string> out;
  for (const auto& s : p.segments) {
    out.push_back(s.surface);
  }
  return out;
}

class SmallLattice : public ::testing::Test {
 protected:
  void SetUp() override {
    MozcOptions o;
    o.data_path = dir_.path() + "/mozc.data";
    o.cache_dir = dir_.path() + "/cache";
    std::ofstream(o.data_path, std::ios::binary) << synthetic::block(sections());
    std::string error;
    model_ = MozcModel::open(o, error);
    ASSERT_NE(model_, nullptr) << error;
    decoder_ = std::make_unique<LatticeDecoder>(*model_);
  }
  int conn(std::uint16_t rid, std::uint16_t lid) const { return costs()[rid * kIds + lid]; }

  TempDir dir_;
  std::unique_ptr<MozcModel> model_;
  std::unique_ptr<LatticeDecoder> decoder_;
};

TEST_F(SmallLattice, BestPath) {
  const auto p = decoder_->best_path("わたしはがくせい");
  EXPECT_EQ(surfaces(p), (std::vector<std::string>{"私", "は", "学生"}));
  EXPECT_EQ(p.cost, 100 + 50 + 500);  // the connections along it cost 0
  ASSERT_EQ(p.segments.size(), 3u);
  EXPECT_EQ(p.segments[0].reading, "わたし");
  EXPECT_EQ(p.segments[0].lid, kPronoun);
  EXPECT_EQ(p.segments[2].rid, kNoun);
  EXPECT_FALSE(p.segments[1].fallback);
  EXPECT_EQ(p.surface(), "私は学生");

  // After a noun, not at the end of a sentence.
  const auto ha = decoder_->best_path("は", kNoun, false);
  EXPECT_EQ(surfaces(ha), std::vector<std::string>{"は"});
  EXPECT_EQ(ha.cost, conn(kNoun, kParticle) + 50);
  EXPECT_EQ(ha.segments[0].connection, conn(kNoun, kParticle));
  // Into EOS.
  EXPECT_EQ(decoder_->best_path("は", kNoun, true).cost,
            conn(kNoun, kParticle) + 50 + conn(kParticle, 0));
  // Nothing to decode.
  EXPECT_TRUE(decoder_->best_path("").segments.empty());
  EXPECT_EQ(decoder_->best_path("").cost, conn(0, 0));
  EXPECT_EQ(decoder_->best_path("", 0, false).cost, 0);
}

TEST_F(SmallLattice, FallbackNodes) {
  const LatticeOptions o;
  const auto p = decoder_->best_path("ぁ（x、");
  ASSERT_EQ(p.segments.size(), 4u);
  EXPECT_EQ(surfaces(p), (std::vector<std::string>{"ぁ", "（", "x", "、"}));
  EXPECT_TRUE(p.segments[0].fallback);
  EXPECT_EQ(p.segments[0].lid, kNoun);  // kana: a plain noun
  EXPECT_EQ(p.segments[0].cost, o.kana_cost);
  EXPECT_EQ(p.segments[1].lid, kOpen);  // a bracket: its ids in the symbol dictionary
  EXPECT_EQ(p.segments[1].cost, o.symbol_cost);
  EXPECT_EQ(p.segments[2].lid, kSymbol);  // anything else: a plain symbol
  EXPECT_EQ(p.segments[2].cost, o.other_cost);
  EXPECT_FALSE(p.segments[3].fallback);  // 、 is in the dictionary
  EXPECT_EQ(p.segments[3].lid, kComma);
  // Bytes that are not UTF-8 come out as they went in.
  EXPECT_EQ(decoder_
                ->best_path("\xFF"
                            "わたし\xE3")
                .surface(),
            "\xFF"
            "私\xE3");
}

TEST_F(SmallLattice, BestCostOfASurface) {
  // The best path's own surface costs what the path does.
  for (const char* reading : {"わたしはがくせい", "はがくせい", "がくせい、わたし", "ぁ（x"}) {
    SCOPED_TRACE(reading);
    const auto best = decoder_->best_path(reading);
    const auto spelled = decoder_->best_path_spelling(reading, best.surface());
    ASSERT_TRUE(spelled.has_value());
    EXPECT_EQ(spelled->cost, best.cost);
    EXPECT_EQ(spelled->segments, best.segments);
  }
  // Other surfaces, through entries that are not the cheapest of their ids.
  EXPECT_EQ(best_cost_of(*decoder_, "わたしはがくせい", "渡しは学生"),
            conn(0, kNoun) + 3000 + conn(kNoun, kParticle) + 50 + 500);
  // ワタシ|は|額|性, the second 性 (left id a particle's) being cheaper after 額.
  const auto p = decoder_->best_path_spelling("わたしはがくせい", "ワタシは額性");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(surfaces(*p), (std::vector<std::string>{"ワタシ", "は", "額", "性"}));
  EXPECT_EQ(p->segments[3].lid, kParticle);
  EXPECT_EQ(p->cost, conn(0, kNoun) + 5000 + conn(kNoun, kParticle) + 50 + 900 +
                         conn(kNoun, kParticle) + 950);
  // Fallback nodes spell their own characters.
  EXPECT_EQ(best_cost_of(*decoder_, "ぁ", "ぁ"), conn(0, kNoun) + LatticeOptions().kana_cost);
  // What no path spells.
  EXPECT_FALSE(best_cost_of(*decoder_, "わたしはがくせい", "私は学生です").has_value());
  EXPECT_FALSE(best_cost_of(*decoder_, "わたしはがくせい", "私は学").has_value());
  EXPECT_FALSE(best_cost_of(*decoder_, "わたし", "").has_value());
  EXPECT_FALSE(best_cost_of(*decoder_, "わたし", "ぁ").has_value());
  EXPECT_EQ(best_cost_of(*decoder_, "", ""), conn(0, 0));
}

TEST_F(SmallLattice, Alternatives) {
  const auto p = decoder_->best_path("わたし");
  ASSERT_EQ(surfaces(p), std::vector<std::string>{"私"});
  std::vector<std::string> others;
  for (const auto& s : decoder_->alternatives(p, 0, 10)) {
    others.push_back(s.surface);
  }
  EXPECT_EQ(others, (std::vector<std::string>{"渡し", "ワタシ", "わたし"}));
  EXPECT_EQ(decoder_->alternatives(p, 0, 1).size(), 1u);
  EXPECT_TRUE(decoder_->alternatives(p, 1, 10).empty());
}

TEST_F(SmallLattice, LongReadings) {
  std::string reading;
  for (int i = 0; i < 2000; ++i) {
    reading += "わたしはがくせい、ぁ";
  }
  const auto p = decoder_->best_path(reading);
  EXPECT_EQ(p.segments.size(), 2000u * 5);
  EXPECT_EQ(best_cost_of(*decoder_, reading, p.surface()), p.cost);
}

// The data set Debian's mozc-server package ships.
class ShippedLattice : public ShippedModelTest {
 protected:
  void SetUp() override {
    ShippedModelTest::SetUp();
    if (model_ != nullptr) {
      decoder_ = std::make_unique<LatticeDecoder>(*model_);
    }
  }

  std::unique_ptr<LatticeDecoder> decoder_;
};

TEST_F(ShippedLattice, BestPaths) {
  struct Case {
    const char* reading;
    const char* surface;
  };
  for (const Case& c :
       {Case{"わたしはがくせいです", "私は学生です"},
        Case{"きょうはいいてんきですね", "今日はいい天気ですね"},
        Case{"こうえんであそぶ", "公園で遊ぶ"}, Case{"にほんごのにゅうりょく", "日本語の入力"}}) {
    SCOPED_TRACE(c.reading);
    const auto p = decoder_->best_path(c.reading);
    EXPECT_EQ(p.surface(), c.surface);
    EXPECT_EQ(best_cost_of(*decoder_, c.reading, c.surface), p.cost);
  }
  // A bracket the dictionary lacks, with the ids of its symbol entry (記号,括弧開).
  const auto p = decoder_->best_path("（わたし");
  ASSERT_FALSE(p.segments.empty());
  EXPECT_EQ(p.segments[0].surface, "（");
  EXPECT_EQ(p.segments[0].lid, 2637);
  // Other words for a clause.
  const auto k = decoder_->best_path("こうえん");
  std::vector<std::string> others;
  for (const auto& s : decoder_->alternatives(k, 0, 20)) {
    others.push_back(s.surface);
  }
  EXPECT_NE(std::find(others.begin(), others.end(), "公演"), others.end());
  EXPECT_NE(std::find(others.begin(), others.end(), "講演"), others.end());
  // A surface the dictionary cannot spell (numbers are Mozc's rewriters', not its dictionary's).
  EXPECT_FALSE(best_cost_of(*decoder_, "さんびゃく", "３００").has_value());
}

}  // namespace
}  // namespace rozu::host::mozc
