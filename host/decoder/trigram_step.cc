/*
 * Scores one word after a state with the back-off in backed_off(). start_state() gives the first
 * state; score_step() returns the score with the bigram it found, which becomes the next state's
 * context and so is not searched for twice.
 */
#include "host/decoder/trigram_step.h"

namespace rozu::host::decoder {

TrigramState start_state(const LanguageModel& model, const DecodeContext& context) {
  if (context.last == DecodeContext::kStart) return {model.bos(), model.bos(), kNoBigram};
  TrigramState s;
  s.before_last = context.before_last == DecodeContext::kStart ? model.bos() : context.before_last;
  s.last = context.last;
  s.context = model.find_bigram(s.before_last, s.last);
  return s;
}

TrigramStep score_step(const LanguageModel& model, const TrigramState& state, std::uint32_t word) {
  const BigramId next = model.find_bigram(state.last, word);
  const double context_backoff =
      state.context != kNoBigram ? model.bigram_backoff(state.context) : 0.0;
  // The lambda runs only when the trigram is missing: a context back-off of -0.3 and a bigram cost
  // of -1.2 then give -1.5.
  const double score = backed_off(model, state.context, context_backoff, word, [&] {
    return next != kNoBigram ? model.bigram_cost(next)
                             : model.unigram_backoff(state.last) + model.unigram_cost(word);
  });
  return {score, next};
}

}  // namespace rozu::host::decoder
