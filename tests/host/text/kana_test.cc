/*
 * Checks the kana and width conversions on short samples; in half width a voiced kana takes two
 * characters, が becoming ｶ and ﾞ.
 */
#include "host/text/kana.h"

#include <gtest/gtest.h>

#include "host/text/utf8.h"

namespace rozu::host {
namespace {

TEST(Text, KanaForms) {
  EXPECT_EQ(u32_to_utf8(to_katakana(U"がっこう")), "ガッコウ");
  EXPECT_EQ(u32_to_utf8(to_hiragana(U"ガッコウ")), "がっこう");
  EXPECT_EQ(u32_to_utf8(to_halfwidth_katakana(U"ぱがひヴー")), "ﾊﾟｶﾞﾋｳﾞｰ");
  EXPECT_EQ(u32_to_utf8(to_fullwidth_ascii(U"ab1")), "ａｂ１");
  EXPECT_EQ(u32_to_utf8(to_halfwidth_ascii(U"ａｂ１")), "ab1");
}

}  // namespace
}  // namespace rozu::host
