// The joint search's weights, one per feature (features.h). Written by tools/tune_weights
// from the development files; run it again after a change to the features or the models.
#pragma once

#include "host/search/features.h"

namespace rozu::host::search {

inline constexpr Features kWeights = {
    1,  // trigram_cost
    2.369,  // second_cost
    2.504,  // second_links
    0.5696,  // trigram_unseen
    1.19,  // nodes
    7.489,  // trigram_lacks
    18.3,  // second_lacks
    1.9,  // trigram_split
    2.914,  // second_split
    0.1659,  // symbol_inside
    -0.1698,  // kana_left
    0.5889,  // one_kanji
    -0.5923,  // recent
};

}  // namespace rozu::host::search
