// The romaji rules of the composer, as data: what a run of keys gives and what it leaves pending.
#pragma once

#include <span>
#include <string_view>

namespace rozu::host {

struct RomajiRule {
  std::string_view input;    // the keys, lower case
  std::string_view output;   // UTF-8 kana (or sign)
  std::string_view pending;  // keys that stay pending after the output ("kk" gives っ and "k")
};

// Every rule: standard Hepburn and kunrei spellings, nn and n', doubled consonants, x and l
// small kana, the symbol keys and the digits.
std::span<const RomajiRule> romaji_rules();

}  // namespace rozu::host
