/*
 * Builds candidate lists without empty or repeated texts; additions go to the end, so the ranking
 * already there is kept.
 */
#include "host/conversion/converter.h"

#include <algorithm>

#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host {

void add_candidate(std::vector<std::string>& candidates, const std::string& candidate) {
  if (candidate.empty()) return;
  if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
    candidates.push_back(candidate);
  }
}

void add_kana_forms(const std::string& reading, std::vector<std::string>& candidates) {
  std::u32string kana = utf8_to_u32(reading);
  // Hiragana ranks before katakana; where both forms are the same text, it is added once.
  add_candidate(candidates, u32_to_utf8(to_hiragana(kana)));
  add_candidate(candidates, u32_to_utf8(to_katakana(kana)));
}

}  // namespace rozu::host
