// One trigram step for every caller: random word sequences after random contexts score the
// same through the scoring of given words, the decoder (over the clauses of those words) and
// the joint search's trigram feature (with every other feature weighed 0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/decoder/decoder.h"
#include "host/decoder/word_score.h"
#include "host/search/joint_search.h"
#include "host/text/utf8.h"
#include "tests/host/search/small_models.h"

namespace rozu::host::search::small {
namespace {

struct Word {
  std::uint32_t id;
  decoder::Segment segment;
};

// The trigram's words whose readings are prefixes of random kana, of two characters or more.
std::vector<Word> word_pool(const decoder::LanguageModel& model, std::mt19937& random) {
  std::vector<Word> pool;
  std::uniform_int_distribution<std::uint32_t> kana(0x3041, 0x3093);
  for (int k = 0; k < 400 && pool.size() < 300; ++k) {
    std::string text;
    for (int c = 0; c < 4; ++c) append_utf8(text, kana(random));
    model.for_each_reading_prefix(text, [&](std::size_t bytes, auto words) {
      if (bytes < 6) return;
      for (const decoder::ReadingWord& r : words) {
        const std::uint32_t w = r.word;
        const std::string surface(model.surface(w));
        const std::string reading = text.substr(0, bytes);
        // Kana left as they are could be the unknown word's as well: left out.
        if (surface.empty() || surface == reading) continue;
        pool.push_back({w, {reading, surface}});
      }
    });
  }
  return pool;
}

using TrigramAgreement = SmallModels;

TEST_F(TrigramAgreement, RandomWordsScoreTheSameEverywhere) {
  std::mt19937 random(20270104);
  const std::vector<Word> pool = word_pool(*trigram_, random);
  ASSERT_GE(pool.size(), 100u);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  Features trigram_only{};
  trigram_only[kTrigramCost] = 1.0;
  JointSearch search(*trigram_, *second_, trigram_only);
  decoder::Decoder decoder(*trigram_);
  int decoded = 0;
  int searched = 0;
  for (int round = 0; round < 200; ++round) {
    // The context: the sentence start, or one or two words.
    decoder::DecodeContext context;
    const int before = round % 3;
    if (before >= 1) context.last = pool[pick(random)].id;
    if (before == 2) context.before_last = pool[pick(random)].id;
    context.ends_sentence = round % 2 == 0;
    std::vector<std::uint32_t> ids;
    decoder::Path path;
    std::string reading;
    std::vector<int> clauses;
    const int count = 1 + round % 4;
    for (int k = 0; k < count; ++k) {
      const Word& w = pool[pick(random)];
      ids.push_back(w.id);
      path.push_back(w.segment);
      reading += w.segment.input;
      clauses.push_back(static_cast<int>(utf8_length(reading)));
    }
    SCOPED_TRACE(reading);
    const double expected = decoder::score_words(*trigram_, ids, context);
    // Stepped word by word, as the search does.
    decoder::TrigramState state = decoder::start_state(*trigram_, context);
    double stepped = 0.0;
    for (std::uint32_t w : ids) stepped += decoder::step(*trigram_, state, w);
    if (context.ends_sentence) stepped += decoder::step(*trigram_, state, trigram_->eos());
    EXPECT_DOUBLE_EQ(stepped, expected);

    // The decoder's best path over the same clauses scores as its words do.
    const auto best = decoder.decode(reading, 1, clauses, context);
    ASSERT_EQ(best.size(), 1u);
    std::vector<std::uint32_t> best_ids;
    bool plain = true;
    for (const decoder::Segment& s : best.front()) {
      const auto id = trigram_->find_word(s.input, s.output);
      plain = plain && s.input != s.output && id.has_value();
      best_ids.push_back(id.value_or(decoder::kUnknownWord));
    }
    if (plain) {
      ++decoded;
      EXPECT_NEAR(decoder.scores()[0], decoder::score_words(*trigram_, best_ids, context), 1e-9);
    }

    // The joint search's trigram feature of the given words.
    SearchContext joint;
    joint.trigram = context;
    const auto score = search.score_of(reading, path, joint);
    if (score.has_value()) {
      ++searched;
      EXPECT_NEAR(*score, -expected, 1e-9);
    }
  }
  EXPECT_GE(decoded, 100);
  EXPECT_GE(searched, 100);
}

}  // namespace
}  // namespace rozu::host::search::small
