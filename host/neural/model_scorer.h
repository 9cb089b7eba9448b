// A pretrained model as --model=NAME|DIR names it, ready to score conversion candidates: its
// files found (or downloaded) as the hub's own clients find them, loaded and checked.
#pragma once

#include <memory>
#include <string>

#include "host/neural/candidate_scorer.h"

namespace rozu::host::neural {

// Opens `model` (a hub name or a folder) with `threads` for its matrix products (< 1: the
// default); null with *why saying what is wrong and where (without "rozu: ").
std::unique_ptr<CandidateScorer> open_model_scorer(const std::string& model, int threads,
                                                   std::string* why);

}  // namespace rozu::host::neural
