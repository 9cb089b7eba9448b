// The cost of the best path that spells a surface, for the benchmark of the lattice decoder and
// its tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/mozc/lattice_decoder.h"

namespace rozu::host::mozc {

// The cost of decoder.best_path_spelling(reading, surface, ...); nothing when no path spells it.
inline std::optional<std::int64_t> best_cost_of(LatticeDecoder& decoder, std::string_view reading,
                                                std::string_view surface,
                                                std::uint16_t start_rid = kSentenceBoundaryId,
                                                bool to_eos = true) {
  const std::optional<MozcPath> path =
      decoder.best_path_spelling(reading, surface, start_rid, to_eos);
  return path ? std::optional<std::int64_t>(path->cost) : std::nullopt;
}

}  // namespace rozu::host::mozc
