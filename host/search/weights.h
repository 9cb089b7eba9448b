// The joint search's weights, one per feature (features.h). Written by tools/tune_weights
// from the development files; run it again after a change to the features or the models.
// Options of the run that wrote them: --drop=symbol_inside,kana_left,one_kanji
#pragma once

#include "host/search/features.h"

namespace rozu::host::search {

inline constexpr Features kWeights = {
    1,        // trigram_cost
    2.481,    // second_cost
    2.611,    // second_links
    0.5835,   // trigram_unseen
    1.246,    // nodes
    6.418,    // trigram_lacks
    15.51,    // second_lacks
    1.769,    // trigram_split
    1.855,    // second_split
    0,        // symbol_inside
    0,        // kana_left
    0,        // one_kanji
    -0.3567,  // recent
    -6.586,   // number_counter
};

}  // namespace rozu::host::search
