// The joint search's weights, one per feature (features.h). Written by tools/tune_weights
// from the development files; run it again after a change to the features or the models.
// Options of the run that wrote them: --drop=symbol_inside,kana_left,one_kanji
#pragma once

#include "host/search/features.h"

namespace rozu::host::search {

inline constexpr Features kWeights = {
    1,  // trigram_cost
    2.505,  // second_cost
    2.644,  // second_links
    0.5707,  // trigram_unseen
    1.338,  // nodes
    7.716,  // trigram_lacks
    15.54,  // second_lacks
    1.797,  // trigram_split
    0.5816,  // second_split
    0,  // symbol_inside
    0,  // kana_left
    0,  // one_kanji
    -0.3726,  // recent
};

}  // namespace rozu::host::search
