// The conversion engine of a run, as its options choose it: the table converter over a
// dictionary of the user's, or the system converter over our models.
#pragma once

#include <memory>
#include <string>

#include "host/conversion/converter.h"
#include "host/conversion/engine_kind.h"

namespace rozu::host {

namespace decoder {
class IndexNotice;
}

struct EngineChoice {
  std::string dict_path;  // --dict=FILE: a TableConverter over FILE instead of our decoder
  EngineKind kind = EngineKind::kCombined;  // --engine
  std::string second_model_path;            // --mozc-data=FILE; empty: the default place
  // Told of the system engine's index builds (EngineOptions::notice); may be null.
  decoder::IndexNotice* notice = nullptr;
  std::string model;  // --model=NAME|DIR: a pretrained model's second opinion; empty: none
  int threads = 0;    // --threads=N for its matrix products; 0: the default
};

// Loads the engine of `choice`; null with the reason in *why when it cannot load (a model of
// --model that cannot load included). The system converter goes on without a second model it
// cannot read: *warning then says why, for the caller to tell (empty otherwise); likewise when
// the model of --model has no search to take part in.
std::unique_ptr<Converter> build_engine(const EngineChoice& choice, std::string* why,
                                        std::string* warning);

}  // namespace rozu::host
