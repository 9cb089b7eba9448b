// DecoderConverter against KkcConverter, the oracle: the same clauses and first candidates over
// readings written by hand, readings made up from the model and substrings of them picked with a
// fixed seed, in both segmentations and with leading clauses fixed as resizing fixes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/conversion/decoder_converter.h"
#include "host/text/utf8.h"
#include "tests/host/decoder/agreement_readings.h"
#include "tools/decoder/bench_readings.h"
#include "tools/decoder/kkc_converter.h"

namespace rozu::host {
namespace {

std::string describe(const std::vector<Clause>& clauses) {
  std::string s;
  for (const Clause& clause : clauses) {
    s += clause.reading + "/";
    for (const std::string& candidate : clause.candidates) s += candidate + ",";
    s += clause.complete ? "+ " : " ";
  }
  return s;
}

// Paths of equal score at the end of the ten best may differ: one or two candidates.
constexpr size_t kTiesAllowed = 2;

// The candidates of `a` that `b` lacks.
std::vector<std::string> only_in(const std::vector<std::string>& a,
                                 const std::vector<std::string>& b) {
  std::vector<std::string> out;
  for (const std::string& candidate : a) {
    if (std::find(b.begin(), b.end(), candidate) == b.end()) out.push_back(candidate);
  }
  return out;
}

class ConverterAgreement : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    ours_ = DecoderConverter::create(decoder::ModelOptions{}, &why).release();  // the trigram alone
    ASSERT_NE(ours_, nullptr) << why;
    ours_->set_document_reading(DocumentReading::kSentences);
    oracle_ = KkcConverter::create(&why).release();
    ASSERT_NE(oracle_, nullptr) << why;
    hand_ = new std::vector<std::string>(decoder::hand_readings());
    generated_ = new std::vector<std::string>(decoder::generated_readings(ours_->model()));
    all_ = new std::vector<std::string>(*hand_);
    all_->insert(all_->end(), generated_->begin(), generated_->end());
  }
  static void TearDownTestSuite() {
    delete ours_;
    delete oracle_;
    delete hand_;
    delete generated_;
    delete all_;
  }

  // Both converters on `reading`, whole and in one clause, then with the first clause of the
  // oracle's conversion one character longer and shorter and the first two kept.
  static void expect_agreement(const std::string& reading) {
    SCOPED_TRACE(reading);
    for (Segmentation segmentation : {Segmentation::kMultiClause, Segmentation::kSingleClause}) {
      EXPECT_EQ(describe(ours_->convert(reading, {}, segmentation)),
                describe(oracle_->convert(reading, {}, segmentation)));
    }
    std::vector<Clause> clauses = oracle_->convert(reading, {}, Segmentation::kMultiClause);
    std::vector<size_t> ends;
    size_t at = 0;
    for (const Clause& clause : clauses) ends.push_back(at += utf8_to_u32(clause.reading).size());
    if (ends.size() < 2) return;
    std::vector<std::vector<size_t>> fixed = {{ends[0] + 1}, {ends[0], ends[1]}};
    if (ends[0] > 1) fixed.push_back({ends[0] - 1});
    for (const auto& f : fixed) {
      SCOPED_TRACE(f.front());
      EXPECT_EQ(describe(ours_->convert(reading, f, Segmentation::kMultiClause)),
                describe(oracle_->convert(reading, f, Segmentation::kMultiClause)));
    }
  }

  static DecoderConverter* ours_;
  static KkcConverter* oracle_;
  static std::vector<std::string>* hand_;
  static std::vector<std::string>* generated_;
  static std::vector<std::string>* all_;
};

DecoderConverter* ConverterAgreement::ours_ = nullptr;
KkcConverter* ConverterAgreement::oracle_ = nullptr;
std::vector<std::string>* ConverterAgreement::hand_ = nullptr;
std::vector<std::string>* ConverterAgreement::generated_ = nullptr;
std::vector<std::string>* ConverterAgreement::all_ = nullptr;

TEST_F(ConverterAgreement, HandWrittenReadings) {
  ASSERT_GE(hand_->size(), 20u) << decoder::kHandReadings;
  for (const std::string& reading : *hand_) expect_agreement(reading);
}

// The generated readings in two halves, so that they run side by side.
TEST_F(ConverterAgreement, GeneratedReadingsFirstHalf) {
  ASSERT_EQ(generated_->size(), decoder::kGeneratedReadings);
  for (size_t i = 0; i < generated_->size() / 2; ++i) expect_agreement((*generated_)[i]);
}

TEST_F(ConverterAgreement, GeneratedReadingsSecondHalf) {
  ASSERT_EQ(generated_->size(), decoder::kGeneratedReadings);
  for (size_t i = generated_->size() / 2; i < generated_->size(); ++i) {
    expect_agreement((*generated_)[i]);
  }
}

TEST_F(ConverterAgreement, Substrings) {
  // Clause-sized and longer pieces, as typed between stops; short ones bring out the
  // katakana-first rule.
  for (const std::string& reading : decoder::pick_substrings(*all_, 200, 12, 2024)) {
    expect_agreement(reading);
  }
}

TEST_F(ConverterAgreement, CandidateListsBeginAlike) {
  // Beyond the first candidate the n-best order may differ among paths of exactly equal score,
  // so the completed lists are compared on their first candidate and on what they hold, up to
  // those ties.
  for (const std::string& reading : decoder::pick_substrings(*all_, 30, 10, 99)) {
    SCOPED_TRACE(reading);
    std::vector<Clause> ours = ours_->convert(reading, {}, Segmentation::kMultiClause);
    std::vector<Clause> theirs = oracle_->convert(reading, {}, Segmentation::kMultiClause);
    ASSERT_EQ(describe(ours), describe(theirs));
    ours_->complete(ours, 0, Segmentation::kMultiClause);
    oracle_->complete(theirs, 0, Segmentation::kMultiClause);
    EXPECT_EQ(ours[0].candidates.front(), theirs[0].candidates.front());
    EXPECT_LE(only_in(theirs[0].candidates, ours[0].candidates).size(), kTiesAllowed)
        << describe(theirs);
    EXPECT_LE(only_in(ours[0].candidates, theirs[0].candidates).size(), kTiesAllowed)
        << describe(ours);
  }
}

TEST_F(ConverterAgreement, EdgeReadings) {
  for (const char* reading :
       {"", "わたし", "ー", "ゔ", "きょう、", "　", "んんんんん", "かんじ", "は"}) {
    expect_agreement(reading);
  }
}

}  // namespace
}  // namespace rozu::host
