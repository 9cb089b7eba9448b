// The word trigram's step, written once: the state before a word (the two words before it and
// their bigram), the state at the start of a reading, and the log10 probability of a word after
// a state by the model's back-off. The decoder, the scoring of given words and the joint search
// all score a word in context through it.
#pragma once

#include <cstdint>

#include "host/decoder/language_model.h"

namespace rozu::host::decoder {

// What stands before a reading, and whether the reading ends a sentence. By default the reading
// is a sentence of its own: it follows the sentence start and ends with the sentence end.
struct DecodeContext {
  static constexpr std::uint32_t kStart = 0xFFFFFFFFu;
  // The two words before the reading, the last one last (kStart: the sentence start).
  std::uint32_t before_last = kStart;
  std::uint32_t last = kStart;
  // False: the path ends where the reading ends, without the transition to the sentence end.
  bool ends_sentence = true;
};

// The trigram's state before a word.
struct TrigramState {
  std::uint32_t before_last = 0;
  std::uint32_t last = 0;
  // The bigram (before_last, last); kNoBigram: none, as right after the sentence start, where
  // the first word has no trigram context.
  BigramId context = kNoBigram;

  bool operator==(const TrigramState&) const = default;
};

// The state before the first word of a reading after `context`.
TrigramState start_state(const LanguageModel& model, const DecodeContext& context);

// The back-off of the word trigram: the trigram (context, word) when the model has it; else
// the context's back-off (`context_backoff`, 0 without a context) plus what
// `bigram_or_unigram()` gives, the bigram (last, word)'s cost or, without that bigram, last's
// unigram back-off plus word's unigram. A caller that has these numbers at hand (the decoder's
// lattice) gives them; step() looks them up.
template <typename BigramOrUnigram>
double backed_off(const LanguageModel& model, BigramId context, double context_backoff,
                  std::uint32_t word, BigramOrUnigram&& bigram_or_unigram) {
  double cost = 0.0;
  if (context != kNoBigram && model.find_trigram(context, word, cost)) return cost;
  return context_backoff + bigram_or_unigram();
}

// One word after `state`: its log10 probability and the bigram (last, word), the next state's
// context (kNoBigram: the word had no bigram with the one before; it scored by its unigram).
struct TrigramStep {
  double score;
  BigramId next;
};
TrigramStep score_step(const LanguageModel& model, const TrigramState& state, std::uint32_t word);

// The state after `word` that scored `s` after `state`.
inline TrigramState after(const TrigramState& state, std::uint32_t word, const TrigramStep& s) {
  return {state.last, word, s.next};
}

// Moves `state` on by `word`; returns the word's log10 probability.
inline double step(const LanguageModel& model, TrigramState& state, std::uint32_t word) {
  const TrigramStep s = score_step(model, state, word);
  state = after(state, word, s);
  return s.score;
}

}  // namespace rozu::host::decoder
