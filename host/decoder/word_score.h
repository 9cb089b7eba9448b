// The model's score of a given word sequence, as the decoder scores a path: so that a path found
// elsewhere (another model's) can be set beside the decoder's own.
#pragma once

#include <cstdint>
#include <span>

#include "host/decoder/language_model.h"
#include "host/decoder/trigram_step.h"

namespace rozu::host::decoder {

// The log10 probability of `words` after `context`, closed by the sentence end when
// context.ends_sentence: the sum of their trigram steps (trigram_step.h).
double score_words(const LanguageModel& model, std::span<const std::uint32_t> words,
                   const DecodeContext& context);

}  // namespace rozu::host::decoder
