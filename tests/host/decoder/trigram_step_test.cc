// The word trigram's step against its back-off worked out by hand from the model's numbers:
// a trigram, a bigram after the context's back-off, a unigram after both back-offs, and the
// state a context sets up.
#include "host/decoder/trigram_step.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace rozu::host::decoder {
namespace {

class TrigramStepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    model_ = LanguageModel::open({}, error).release();
    ASSERT_NE(model_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(model_, nullptr); }

  // Words (a, b, c) whose (a, b) is a bigram, with a not the sentence start, and whose
  // (b, c) is a bigram and (a, b, c) a trigram when asked.
  struct Triple {
    std::uint32_t a, b, c;
  };
  static std::optional<Triple> find(bool trigram, bool bigram) {
    const LanguageModel& m = *model_;
    for (std::uint32_t a = 3; a < 3000; ++a) {
      const auto after_a = m.bigram_successors(a);
      for (std::uint32_t b : after_a.next) {
        const BigramId ab = m.find_bigram(a, b);
        for (std::uint32_t c = 3; c < 3000; ++c) {
          double cost = 0.0;
          if (m.find_trigram(ab, c, cost) != trigram) continue;
          if ((m.find_bigram(b, c) != kNoBigram) != bigram) continue;
          return Triple{a, b, c};
        }
      }
    }
    return std::nullopt;
  }

  static inline LanguageModel* model_ = nullptr;
};

TEST_F(TrigramStepTest, AContextSetsUpTheState) {
  const LanguageModel& m = *model_;
  const auto t = find(false, false);
  ASSERT_TRUE(t.has_value());
  struct Case {
    const char* name;
    DecodeContext context;
    TrigramState state;
  };
  const Case cases[] = {
      {"the sentence start", {}, {m.bos(), m.bos(), kNoBigram}},
      {"one word",
       {DecodeContext::kStart, t->b, true},
       {m.bos(), t->b, m.find_bigram(m.bos(), t->b)}},
      {"two words", {t->a, t->b, true}, {t->a, t->b, m.find_bigram(t->a, t->b)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(start_state(m, c.context), c.state);
  }
  EXPECT_NE(m.find_bigram(t->a, t->b), m.find_bigram(m.bos(), t->b));
}

TEST_F(TrigramStepTest, AWordScoresByTheBackOff) {
  const LanguageModel& m = *model_;
  struct Case {
    const char* name;
    bool trigram;
    bool bigram;
  };
  const Case cases[] = {
      {"a trigram", true, true},
      {"a bigram after the context's back-off", false, true},
      {"a unigram after both back-offs", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = find(c.trigram, c.bigram);
    ASSERT_TRUE(t.has_value());
    const BigramId ab = m.find_bigram(t->a, t->b);
    const BigramId bc = m.find_bigram(t->b, t->c);
    double expected = 0.0;
    if (c.trigram) {
      ASSERT_TRUE(m.find_trigram(ab, t->c, expected));
    } else if (c.bigram) {
      expected = m.bigram_backoff(ab) + m.bigram_cost(bc);
    } else {
      expected = m.bigram_backoff(ab) + (m.unigram_backoff(t->b) + m.unigram_cost(t->c));
    }
    TrigramState state = start_state(m, {t->a, t->b, true});
    EXPECT_DOUBLE_EQ(step(m, state, t->c), expected);
    EXPECT_EQ(state, (TrigramState{t->b, t->c, bc}));
  }
  // After the sentence start the first word has no trigram context.
  TrigramState start = start_state(m, {});
  const auto t = find(false, true);
  ASSERT_TRUE(t.has_value());
  const BigramId first = m.find_bigram(m.bos(), t->b);
  EXPECT_DOUBLE_EQ(step(m, start, t->b), first != kNoBigram
                                             ? m.bigram_cost(first)
                                             : m.unigram_backoff(m.bos()) + m.unigram_cost(t->b));
}

}  // namespace
}  // namespace rozu::host::decoder
