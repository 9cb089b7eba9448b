// Our decoder against libkkc's over the same model: readings written by hand, readings made up
// from the model, and substrings of them picked with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/decoder/decoder.h"
#include "host/decoder/language_model.h"
#include "tests/host/decoder/agreement_readings.h"
#include "tools/decoder/bench_readings.h"
#include "tools/decoder/kkc_oracle.h"

namespace rozu::host::decoder {
namespace {

constexpr std::size_t kSubstrings = 300;  // the benchmark tool runs 1,000 and more

std::string describe(const std::vector<Path>& paths) {
  std::string s;
  for (const auto& path : paths) {
    for (const auto& seg : path) s += seg.input + "/" + seg.output + " ";
    s += "| ";
  }
  return s;
}

class Agreement : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // The index from the tests' own cache folder (see tests/test_home.cc).
    model_ = LanguageModel::open({}, error).release();
    ASSERT_NE(model_, nullptr) << error;
    oracle_ = KkcOracle::open(error).release();
    ASSERT_NE(oracle_, nullptr) << error;
    hand_ = new std::vector<std::string>(hand_readings());
    generated_ = new std::vector<std::string>(generated_readings(*model_));
    all_ = new std::vector<std::string>(*hand_);
    all_->insert(all_->end(), generated_->begin(), generated_->end());
  }
  static void TearDownTestSuite() {
    delete oracle_;
    delete model_;
    delete hand_;
    delete generated_;
    delete all_;
  }

  static void expect_first_paths(const std::vector<std::string>& readings) {
    Decoder decoder(*model_);
    for (const auto& r : readings) {
      SCOPED_TRACE(r);
      EXPECT_EQ(describe(decoder.decode(r, 1)), describe(oracle_->decode(r, 1)));
    }
  }

  static LanguageModel* model_;
  static KkcOracle* oracle_;
  static std::vector<std::string>* hand_;
  static std::vector<std::string>* generated_;
  static std::vector<std::string>* all_;
};

LanguageModel* Agreement::model_ = nullptr;
KkcOracle* Agreement::oracle_ = nullptr;
std::vector<std::string>* Agreement::hand_ = nullptr;
std::vector<std::string>* Agreement::generated_ = nullptr;
std::vector<std::string>* Agreement::all_ = nullptr;

TEST_F(Agreement, FirstPathsOfHandWrittenReadings) {
  ASSERT_GE(hand_->size(), 20u) << kHandReadings;
  expect_first_paths(*hand_);
}

TEST_F(Agreement, FirstPathsOfGeneratedReadings) {
  ASSERT_EQ(generated_->size(), kGeneratedReadings);
  expect_first_paths(*generated_);
}

TEST_F(Agreement, FirstPathsOfSubstrings) {
  const auto picked = pick_substrings(*all_, kSubstrings, 30, 12345);
  ASSERT_EQ(picked.size(), kSubstrings);
  expect_first_paths(picked);
}

TEST_F(Agreement, ShortAndEdgeReadings) {
  Decoder decoder(*model_);
  for (const char* r :
       {"", "わたし", "わたしはがくせい", "ー", "ゔ", "abc", "きょう、", "　", "んんんんん"}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(describe(decoder.decode(r, 1)), describe(oracle_->decode(r, 1)));
  }
}

TEST_F(Agreement, FirstPathsWithConstraintsAndNbest) {
  ASSERT_GE(hand_->size(), 4u);
  ASSERT_GE(generated_->size(), 4u);
  Decoder decoder(*model_);
  struct Case {
    std::string reading;
    std::vector<int> constraint;
  };
  std::vector<Case> cases = {
      {"わたしはがくせい", {2}}, {"わたしはがくせい", {4, 8}}, {"わたしはがくせい", {4}}};
  // Clause boundaries as a user moves them: the first path's first clause one
  // shorter and one longer, and the first two clauses fixed.
  for (std::size_t i = 0; i < 8; ++i) {
    const std::string& r = i < 4 ? (*hand_)[i] : (*generated_)[i - 4];
    const Path best = oracle_->decode(r, 1).front();
    std::vector<int> ends;
    int at = 0;
    for (const auto& seg : best) {
      for (std::size_t k = 0; k < seg.input.size(); ++k) at += (seg.input[k] & 0xC0) != 0x80;
      ends.push_back(at);
    }
    if (ends.size() < 3) continue;
    cases.push_back({r, {ends[0] + 1}});
    if (ends[0] > 1) cases.push_back({r, {ends[0] - 1}});
    cases.push_back({r, {ends[0], ends[1]}});
  }
  for (const auto& c : cases) {
    for (int nbest : {1, 5}) {
      SCOPED_TRACE(c.reading + " nbest " + std::to_string(nbest) + " constraint " +
                   std::to_string(c.constraint.front()));
      const auto ours = decoder.decode(c.reading, nbest, c.constraint);
      const auto theirs = oracle_->decode(c.reading, nbest, c.constraint);
      ASSERT_FALSE(ours.empty());
      ASSERT_FALSE(theirs.empty());
      EXPECT_EQ(describe({ours.front()}), describe({theirs.front()}));
    }
  }
}

TEST_F(Agreement, NbestListsOfClauses) {
  // Clause-sized readings, as the candidate lists ask for. Paths of exactly
  // equal score may come in another order than libkkc's (its heap decides
  // there), so beyond the first path the lists are compared as sets, which
  // ties at the tenth place may still tell apart.
  Decoder decoder(*model_);
  for (const auto& r : pick_substrings(*all_, 12, 8, 777)) {
    SCOPED_TRACE(r);
    const auto ours = decoder.decode(r, 10);
    const auto theirs = oracle_->decode(r, 10);
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(describe({ours.front()}), describe({theirs.front()}));
    EXPECT_EQ(ours.size(), theirs.size());
    std::size_t shared = 0;
    for (const auto& p : ours) shared += std::find(theirs.begin(), theirs.end(), p) != theirs.end();
    EXPECT_GE(shared + 2, theirs.size());
  }
}

}  // namespace
}  // namespace rozu::host::decoder
