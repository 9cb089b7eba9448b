/*
 * Binds the scorer to both models and scales the link weight once, since connection costs come
 * unscaled, not per 1000.
 */
#include "host/search/edge_cost.h"

namespace rozu::host::search {

EdgeCost::EdgeCost(const decoder::LanguageModel& trigram, const mozc::MozcModel& second,
                   const Features& weights)
    : trigram_(&trigram),
      second_(&second),
      weights_(weights),
      second_weight_(weights[kSecondLinks] / 1000.0) {}

}  // namespace rozu::host::search
