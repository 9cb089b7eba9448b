/*
 * Runs UTF-8 validation, conversion, counting and tail cutting over tables of strings. For
 * well-formed bytes, decoding, encoding, length and a walk with next_utf8 must all agree with one
 * expected code point string; ill-formed bytes are only checked for being rejected by valid_utf8.
 */
#include "host/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace rozu::host {
namespace {

TEST(Utf8, WellFormedTextAndItsCodePoints) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    std::u32string code_points;  // of valid bytes
  };
  // The strings with a NUL are built with an explicit length, since a plain literal would end at
  // the NUL.
  const Case cases[] = {
      {"empty", "", true, U""},
      {"ASCII", "ab", true, U"ab"},
      {"NUL bytes", std::string("a\0b", 3), true, std::u32string(U"a\0b", 3)},
      {"two, three and four bytes", "é〜\xF0\x9F\x98\x80", true, U"é〜\U0001F600"},
      {"the last code point", "\xF4\x8F\xBF\xBF", true, U"\U0010FFFF"},
      {"a stray continuation byte", "a\x80", false, U""},
      {"a character cut short", "\xE3\x81", false, U""},
      {"an overlong form of 9", "\xC0\xB9", false, U""},
      {"an overlong three-byte form", "\xE0\x80\xAF", false, U""},
      {"a surrogate", "\xED\xA0\x80", false, U""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, U""},
      {"a lead byte no character has", "\xF5\x80\x80\x80", false, U""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(valid_utf8(c.bytes), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(utf8_to_u32(c.bytes), c.code_points);
    EXPECT_EQ(u32_to_utf8(c.code_points), c.bytes);
    EXPECT_EQ(utf8_length(c.bytes), c.code_points.size());
    // The strict reader of the decoders takes the same characters, and no NUL.
    std::u32string read;
    // The loop has no step of its own because next_utf8 moves i past the character it reads. At a
    // NUL it returns nothing and leaves i in place, so the test steps over that byte itself.
    for (size_t i = 0; i < c.bytes.size();) {
      std::optional<std::uint32_t> code = next_utf8(c.bytes, i);
      if (!code) {
        EXPECT_EQ(c.bytes[i], '\0');
        read.push_back(U'\0');
        ++i;
        continue;
      }
      read.push_back(*code);
    }
    EXPECT_EQ(read, c.code_points);
  }
}

TEST(Utf8Tail, CountsCodePoints) {
  struct Case {
    const char* text;
    std::size_t n;
    const char* expected;
  };
  // n counts code points, not bytes: the last three of "aé今😀" take 2 + 3 + 4 = 9 bytes. An n
  // beyond the length gives the whole text.
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 2, "bc"},
      {"abc", 5, "abc"},
      {"今日は雨", 2, "は雨"},
      {"aé今😀", 3, "é今😀"},
      {"今日は雨", 4, "今日は雨"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.n));
    EXPECT_EQ(utf8_tail(c.text, c.n), c.expected);
  }
}

}  // namespace
}  // namespace rozu::host
