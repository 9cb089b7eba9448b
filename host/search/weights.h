// The joint search's weights, one per feature (features.h). Written by tools/tune_weights
// from the development files; run it again after a change to the features or the models.
#pragma once

#include "host/search/features.h"

namespace rozu::host::search {

inline constexpr Features kWeights = {
    1,  // trigram_cost
    2.018,  // second_cost
    1.924,  // second_links
    0.5347,  // trigram_unseen
    1.725,  // nodes
    5.402,  // trigram_lacks
    8.951,  // second_lacks
    1.567,  // trigram_split
    1.348,  // second_split
    0.253,  // symbol_inside
    -0.3788,  // kana_left
    0.7986,  // one_kanji
};

}  // namespace rozu::host::search
