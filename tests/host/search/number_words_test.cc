// Numbers read out in hiragana: each prefix of a reading that spells one, in kanji numerals.
#include "host/search/number_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/text/utf8.h"

namespace rozu::host::search {
namespace {

// The numbers as "length=surface" pieces, shortest first.
std::string numbers_of(const char* reading) {
  const std::u32string text = utf8_to_u32(reading);
  const std::vector<std::uint32_t> codes(text.begin(), text.end());
  std::string out;
  for (const NumberWord& w : number_words(codes)) {
    if (!out.empty()) out += ' ';
    out += std::to_string(w.length) + "=" + w.surface;
  }
  return out;
}

TEST(NumberWords, ReadsNumbersInTheirSpokenOrder) {
  struct Case {
    const char* reading;
    const char* numbers;
  };
  const Case cases[] = {
      {"じゅうごにち", "4=十五"},
      {"にじゅうろくにち", "4=二十 6=二十六"},
      {"にせんごねん", "3=二千 4=二千五"},
      // Sound changes.
      {"さんびゃくてん", "5=三百"},
      {"ろっぴゃく", "5=六百"},
      {"はっせんまん", "4=八千 6=八千万"},
      {"いっせん", "4=一千"},
      {"いちまんにせん", "4=一万 5=一万二 7=一万二千"},
      // Not numbers: one numeral alone, digits side by side, a unit out of order, a sound
      // change where none belongs.
      {"じゅう", ""},
      {"いちご", ""},
      {"ひゃくせん", ""},
      {"さんひゃく", ""},
      {"にびゃく", ""},
      {"まん", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(numbers_of(c.reading), c.numbers);
  }
}

}  // namespace
}  // namespace rozu::host::search
