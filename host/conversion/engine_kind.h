// Which models the system converter converts with: the choice of --engine, carried under this one
// name from the host options to the engine.
#pragma once

namespace rozu::host {

enum class EngineKind {
  kTrigram,   // the word trigram alone
  kCombined,  // the trigram and the second model, where its data set can be read
};

}  // namespace rozu::host
