// A fixture for the joint search without mozc-server: the shipped word trigram beside a second
// model of a few words written by the test (tests/host/mozc/synthetic_data_set.h), with a
// counter (助数詞) among its parts of speech so that numbers before counters can be scored.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/decoder/language_model.h"
#include "host/mozc/mozc_model.h"
#include "host/search/joint_lattice.h"
#include "tests/host/decoder/temp_dir.h"
#include "tests/host/mozc/synthetic_data_set.h"

namespace rozu::host::search::small {

namespace synthetic = mozc::synthetic;

constexpr std::uint16_t kIds = 6;
constexpr std::uint16_t kNoun = 1, kSymbol = 2, kParticle = 3, kCounter = 4, kNumeral = 5;
// Connections: 1000 unless listed.
constexpr int kLinkCost = 1000;
constexpr int kNounToNoun = 300;

inline std::vector<synthetic::Word> words() {
  return {
      {"わたし", "私", kNoun, kNoun, 100},      {"わたし", "渡し", kNoun, kNoun, 3000},
      {"わたし", "わたし", kNoun, kNoun, 2500}, {"は", "は", kParticle, kParticle, 50},
      {"は", "葉", kNoun, kNoun, 2000},         {"がく", "学", kNoun, kNoun, 900},
      {"せい", "生", kNoun, kNoun, 900},        {"ご", "五", kNumeral, kNumeral, 800},
      {"ご", "語", kNoun, kNoun, 1500},         {"じゅう", "十", kNumeral, kNumeral, 800},
      {"がつ", "月", kCounter, kCounter, 500},  {"にち", "日", kCounter, kCounter, 500},
  };
}

inline std::string data_set() {
  std::vector<std::uint16_t> costs(kIds * kIds, kLinkCost);
  costs[kNoun * kIds + kNoun] = kNounToNoun;
  const auto [pos_tokens, pos_strings] =
      synthetic::user_pos({{"名詞", kNoun}, {"記号", kSymbol}, {"助数詞", kCounter}});
  return synthetic::block({{"pos_matcher", std::string(16, '\0')},
                           {"user_pos_token", pos_tokens},
                           {"user_pos_string", pos_strings},
                           {"conn", synthetic::connection(kIds, costs)},
                           {"dict", synthetic::dictionary(words())},
                           {"version", "test.1"}});
}

// The shipped trigram (opened once) and the small second model (written for each test).
class SmallModels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    trigram_ = decoder::LanguageModel::open({}, error).release();
    ASSERT_NE(trigram_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete trigram_;
    trigram_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(trigram_, nullptr);
    mozc::MozcOptions o;
    o.data_path = dir_.path() + "/mozc.data";
    o.cache_dir = dir_.path() + "/cache";
    std::ofstream(o.data_path, std::ios::binary) << data_set();
    std::string error;
    second_ = mozc::MozcModel::open(o, error);
    ASSERT_NE(second_, nullptr) << error;
  }

  // The node over all of the lattice's reading with `surface`, or null.
  static const LatticeNode* whole(const JointLattice& lattice, std::string_view surface) {
    for (const LatticeNode& n : lattice.nodes()) {
      if (n.begin == 0 && n.end == lattice.length() && lattice.surface(n) == surface) return &n;
    }
    return nullptr;
  }

  static inline decoder::LanguageModel* trigram_ = nullptr;
  decoder::TempDir dir_;
  std::unique_ptr<mozc::MozcModel> second_;
};

}  // namespace rozu::host::search::small
