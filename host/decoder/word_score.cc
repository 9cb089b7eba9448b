/*
 * Carries one state through the words, so their order matters; with no words and no sentence end
 * the score is 0.
 */
#include "host/decoder/word_score.h"

#include "host/decoder/trigram_step.h"

namespace rozu::host::decoder {

double score_words(const LanguageModel& model, std::span<const std::uint32_t> words,
                   const DecodeContext& context) {
  TrigramState state = start_state(model, context);
  double score = 0.0;
  for (std::uint32_t w : words) score += step(model, state, w);
  if (context.ends_sentence) score += step(model, state, model.eos());
  return score;
}

}  // namespace rozu::host::decoder
