// The second model's stand-in for a character its dictionary has no word of at a place, as
// both lattices over it (lattice_decoder.h, and the joint search's) make their fallback nodes:
// kana as a plain noun, a symbol of the symbol dictionary with its ids there, anything else as
// a plain symbol; and what each costs.
#pragma once

#include <cstdint>

#include "host/mozc/mozc_model.h"
#include "host/text/kana.h"

namespace rozu::host::mozc {

inline constexpr int kFallbackKanaCost = 10000;
inline constexpr int kFallbackSymbolCost = 1000;
inline constexpr int kFallbackOtherCost = 10000;

struct Fallback {
  enum Kind { kKana, kSymbol, kOther } kind;
  std::uint16_t lid;
  std::uint16_t rid;
};

// The fallback of character `c`; `symbols`: whether the symbol dictionary is looked in.
inline Fallback fallback_of(const MozcModel& model, std::uint32_t c, bool symbols = true) {
  if (is_kana(c)) return {Fallback::kKana, model.noun_id(), model.noun_id()};
  if (const Symbol* s = symbols ? model.symbol(c) : nullptr)
    return {Fallback::kSymbol, s->lid, s->rid};
  return {Fallback::kOther, model.symbol_id(), model.symbol_id()};
}

}  // namespace rozu::host::mozc
