/*
 * Feeds single key bytes to a Composer and compares what it gives back as UTF-8: preedit() while
 * typing, reading() once pending keys are settled, and keys() for the bytes as typed. Each table
 * case and each test starts from a new Composer, so no result depends on the case before it.
 */
#include "host/ime/composer.h"

#include <gtest/gtest.h>

#include "host/text/utf8.h"

namespace rozu::host {
namespace {

struct ComposeCase {
  const char* keys;
  const char* preedit;  // as shown while typing
  const char* reading;  // pending keys resolved
};

// The cast keeps bytes above 0x7F, such as 0xB6 for ｶ, from turning negative where char is signed.
std::string preedit_of(const std::string& keys, InputMode mode, bool resolved) {
  Composer composer;
  for (char k : keys) composer.insert(static_cast<uint8_t>(k), mode);
  return u32_to_utf8(resolved ? composer.reading() : composer.preedit());
}

TEST(Composer, RomajiSpellings) {
  // The two results differ when keys are left pending: "hon" shows ほn, since a vowel, y or another
  // n could still follow, and resolves to ほん. In "kanji" the j settles the n at once.
  const ComposeCase cases[] = {
      {"shisi", "しし", "しし"},
      {"chiti", "ちち", "ちち"},
      {"tsutu", "つつ", "つつ"},
      {"fuhu", "ふふ", "ふふ"},
      {"jajyazya", "じゃじゃじゃ", "じゃじゃじゃ"},
      {"kannji", "かんじ", "かんじ"},
      {"kanji", "かんじ", "かんじ"},
      {"kan'i", "かんい", "かんい"},
      {"kanyo", "かにょ", "かにょ"},
      {"hon", "ほn", "ほん"},
      {"onnna", "おんな", "おんな"},
      {"kitte", "きって", "きって"},
      {"matcha", "まっちゃ", "まっちゃ"},
      {"maccha", "まっちゃ", "まっちゃ"},
      {"xtulyoxa", "っょぁ", "っょぁ"},
      {"ltsuxwa", "っゎ", "っゎ"},
      {"WaTaShi", "わたし", "わたし"},
      {"ba-sude-", "ばーすでー", "ばーすでー"},
      {",.[]/~()?!", "、。「」・〜（）？！", "、。「」・〜（）？！"},
      {"2024", "２０２４", "２０２４"},
      {"ky", "ky", "ｋｙ"},
      {"qz", "ｑz", "ｑｚ"},
      {"fa-suto", "ふぁーすと", "ふぁーすと"},
      {"toxtu", "とっ", "とっ"},
      {"vu", "ゔ", "ゔ"},
  };
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(preedit_of(c.keys, InputMode::kRomaji, false), c.preedit);
    EXPECT_EQ(preedit_of(c.keys, InputMode::kRomaji, true), c.reading);
  }
}

TEST(Composer, HalfwidthKanaJoinsVoicingMarks) {
  // A voicing mark comes as a byte of its own after the kana, so B6 DE must turn か into が: two
  // keys, one character.
  const ComposeCase cases[] = {
      {"\xB6\xDE\xB8\xBE\xB2", "がくせい", "がくせい"},  // ｶﾞｸｾｲ
      {"\xCA\xDF\xDD", "ぱん", "ぱん"},                  // ﾊﾟﾝ
      {"\xB3\xDE", "ゔ", "ゔ"},                          // ｳﾞ
      {"\xB1\xDE", "あ゛", "あ゛"},                      // ｱﾞ: no voiced form
      {"\xA4\xA1\xB0", "、。ー", "、。ー"},              // ､｡ｰ
      {"\xA6\xAF", "をっ", "をっ"},                      // ｦｯ
  };
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.preedit);
    EXPECT_EQ(preedit_of(c.keys, InputMode::kKana, false), c.preedit);
  }
}

TEST(Composer, BackspaceTakesPendingKeysFirst) {
  Composer composer;
  for (char k : std::string("watas")) composer.insert(static_cast<uint8_t>(k), InputMode::kRomaji);
  EXPECT_EQ(u32_to_utf8(composer.preedit()), "わたs");
  EXPECT_TRUE(composer.backspace());
  EXPECT_EQ(u32_to_utf8(composer.preedit()), "わた");
  // No key is pending now, so each call takes a whole kana: た, then わ.
  EXPECT_TRUE(composer.backspace());
  EXPECT_TRUE(composer.backspace());
  EXPECT_TRUE(composer.empty());
  EXPECT_FALSE(composer.backspace());
}

TEST(Composer, KeysForTheAlphanumericForms) {
  Composer composer;
  for (char k : std::string("kitte")) composer.insert(static_cast<uint8_t>(k), InputMode::kRomaji);
  // All five keys are kept, though they make only three kana.
  EXPECT_EQ(u32_to_utf8(composer.keys()), "kitte");
}

}  // namespace
}  // namespace rozu::host
