// DecoderConverter against KkcConverter, the oracle: the same clauses and first candidates over
// the benchmark's development half and substrings of it picked with a fixed seed, in both
// segmentations and with leading clauses fixed as resizing fixes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/decoder/bench_readings.h"
#include "host/ime/decoder_converter.h"
#include "host/ime/kkc_converter.h"
#include "host/ime/text.h"

namespace rozu::host {
namespace {

// The benchmark data lies in the shared folder beside the checkout.
constexpr const char* kDevReadings = ROZU_SOURCE_DIR "/../shared/bench/ajimee-dev.jsonl";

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
    ours_ = DecoderConverter::create(&why).release();
    ASSERT_NE(ours_, nullptr) << why;
    ours_->set_document_reading(DocumentReading::kSentences);
    oracle_ = KkcConverter::create(&why).release();
    ASSERT_NE(oracle_, nullptr) << why;
    auto dev = decoder::load_bench_readings(kDevReadings);
    // Without the data every test that needs it fails (a failure here would only skip them).
    readings_ = new std::vector<std::string>(dev ? std::move(*dev) : std::vector<std::string>());
  }
  static void TearDownTestSuite() {
    delete ours_;
    delete oracle_;
    delete readings_;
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
  static std::vector<std::string>* readings_;
};

DecoderConverter* ConverterAgreement::ours_ = nullptr;
KkcConverter* ConverterAgreement::oracle_ = nullptr;
std::vector<std::string>* ConverterAgreement::readings_ = nullptr;

TEST_F(ConverterAgreement, DevelopmentHalf) {
  ASSERT_FALSE(readings_->empty()) << "no readings in " << kDevReadings;
  ASSERT_EQ(readings_->size(), 100u);
  for (const std::string& reading : *readings_) expect_agreement(reading);
}

TEST_F(ConverterAgreement, GeneratedReadings) {
  ASSERT_FALSE(readings_->empty()) << "no readings in " << kDevReadings;
  // Clause-sized and longer pieces, as typed between stops; short ones bring out the
  // katakana-first rule.
  for (const std::string& reading : decoder::pick_substrings(*readings_, 200, 12, 2024)) {
    expect_agreement(reading);
  }
}

TEST_F(ConverterAgreement, CandidateListsBeginAlike) {
  ASSERT_FALSE(readings_->empty()) << "no readings in " << kDevReadings;
  // Beyond the first candidate the n-best order may differ among paths of exactly equal score,
  // so the completed lists are compared on their first candidate and on what they hold, up to
  // those ties.
  for (const std::string& reading : decoder::pick_substrings(*readings_, 30, 10, 99)) {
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
