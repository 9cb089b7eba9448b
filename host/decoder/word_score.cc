/*
 * Walks the words from left to right, keeping the last two as context and adding up log10 costs,
 * so that a sum stands for a product of probabilities. Each step tries the trigram first and falls
 * back to shorter contexts.
 */
#include "host/decoder/word_score.h"

namespace rozu::host::decoder {
namespace {

// log10 P(next | previous), backed off to the unigram.
double bigram_score(const LanguageModel& model, std::uint32_t previous, std::uint32_t next) {
  const BigramId b = model.find_bigram(previous, next);
  if (b != kNoBigram) return model.bigram_cost(b);
  return model.unigram_backoff(previous) + model.unigram_cost(next);
}

}  // namespace

double score_words(const LanguageModel& model, std::span<const std::uint32_t> words,
                   const DecodeContext& context) {
  const bool at_start = context.last == DecodeContext::kStart;
  std::uint32_t before = at_start || context.before_last == DecodeContext::kStart
                             ? model.bos()
                             : context.before_last;
  std::uint32_t last = at_start ? model.bos() : context.last;
  // The first word after the sentence start alone has no trigram context.
  bool has_context = !at_start;
  double score = 0.0;
  auto add = [&](std::uint32_t next) {
    // From the sentence start, words A and B are scored as the bigram (bos, A), then the trigram
    // (bos, A, B).
    const BigramId context_bigram = has_context ? model.find_bigram(before, last) : kNoBigram;
    double cost = 0.0;
    if (context_bigram != kNoBigram && model.find_trigram(context_bigram, next, cost)) {
      score += cost;
    } else {
      // A context pair that is not in the model has no back-off to add, so the bigram score stands
      // alone.
      if (context_bigram != kNoBigram) score += model.bigram_backoff(context_bigram);
      score += bigram_score(model, last, next);
    }
    before = last;
    last = next;
    has_context = true;
  };
  for (std::uint32_t w : words) add(w);
  if (context.ends_sentence) add(model.eos());
  return score;
}

}  // namespace rozu::host::decoder
