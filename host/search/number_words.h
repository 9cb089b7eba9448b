// Numbers read out in hiragana, as words of their own: にじゅうご as 二十五, さんびゃく as 三百,
// にせんごねん's にせんご as 二千五. Neither model knows a number as one word; each has only its
// parts (二, 十, 五), whose costs rank a homophone (銃後 for じゅうご) above the number they make.
//
// A number is a sequence of numerals in their spoken order: groups of thousands, hundreds, tens
// and ones (with the sound changes of さんびゃく, ろっぴゃく, はっせん, ...), each group but the
// last followed by a larger unit (万, 億, 兆) than the one after it. Only numbers of two numerals
// or more are found: one numeral alone is a dictionary word. The digits 4, 7 and 9 are read よん,
// なな and きゅう; し, しち and く make words far more often than numbers (しじゅう, くじゅう).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace rozu::host::search {

struct NumberWord {
  std::size_t length;   // characters of the reading
  std::string surface;  // in kanji numerals, UTF-8
};

// Every number that a prefix of `reading` (code points) spells, shortest first.
std::vector<NumberWord> number_words(std::span<const std::uint32_t> reading);

}  // namespace rozu::host::search
