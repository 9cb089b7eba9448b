// What a locale's name says about the user's character set, and the bytes of a text that the
// program, reading it as Shift_JIS, would lose.
#include "host/machine/file_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace rozu::host {
namespace {

using namespace std::string_literals;

// The codeset comes back as spelled, without normalising: "ja_JP.utf8@euro" gives "utf8", with the
// modifier cut off. A name without a dot gives an empty string.
TEST(LocaleNameCodeset, WhatFollowsTheDotUpToTheModifier) {
  EXPECT_EQ(locale_name_codeset("ja_JP.UTF-8"), "UTF-8");
  EXPECT_EQ(locale_name_codeset("ja_JP.utf8@euro"), "utf8");
  EXPECT_EQ(locale_name_codeset("C.UTF-8"), "UTF-8");
  EXPECT_EQ(locale_name_codeset("ja_JP"), "");
  EXPECT_EQ(locale_name_codeset("C"), "");
  EXPECT_EQ(locale_name_codeset(""), "");
}

// The environment of one case, put back afterwards.
class LocaleEnvironment {
 public:
  // Clears all three variables before setting the case's own, so that a setting of the machine
  // running the tests cannot decide a result.
  explicit LocaleEnvironment(const std::vector<std::pair<const char*, const char*>>& values) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* old = std::getenv(name);
      // The value is copied into a string before unsetenv, because the pointer from getenv need
      // not survive a change to the environment. An unset variable is kept as nullopt, distinct
      // from one set to an empty string.
      saved_.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
      ::unsetenv(name);
    }
    for (const auto& [name, value] : values) ::setenv(name, value, 1);
  }
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  // A copy would put the old values back a second time, possibly over a later case's settings.
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The xx_XX names stand for locales that are not installed, so only the name can tell the charset.
// Precedence is LC_ALL, then LC_CTYPE, then LANG, and an empty value counts as unset.
TEST(UserCharset, ALocaleNamedUtf8IsUtf8EvenWhereItIsNotInstalled) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    bool utf8;
  };
  const std::vector<Case> cases = {
      {"installed, UTF-8", {{"LC_ALL", "C.UTF-8"}}, true},
      {"installed, ASCII", {{"LC_ALL", "C"}}, false},
      {"nothing set", {}, false},
      {"not installed, UTF-8", {{"LANG", "xx_XX.UTF-8"}}, true},
      {"not installed, utf8 with a modifier", {{"LC_CTYPE", "xx_XX.utf8@euro"}}, true},
      {"not installed, EUC-JP", {{"LANG", "xx_XX.eucJP"}}, false},
      {"LC_ALL wins", {{"LC_ALL", "xx_XX.eucJP"}, {"LANG", "xx_XX.UTF-8"}}, false},
      {"an empty LC_ALL is no setting", {{"LC_ALL", ""}, {"LANG", "xx_XX.UTF-8"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one iteration, so the old environment is back before the next case starts.
    LocaleEnvironment env(c.env);
    EXPECT_EQ(is_utf8_charset(user_charset()), c.utf8) << user_charset();
  }
}

// The offset is that of the offending byte, not of the character it belongs to: in 0x82 0xFF the
// fault is at 1. 0x80 is accepted as a second byte, as in 0x81 0x80, but is a fault at 2 in 0x8A
// 0xBF 0x80, where a complete character precedes it.
TEST(SjisFault, TheBytesTheProgramWouldLose) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<size_t> offset;  // nullopt: none
    EncodingFault::Kind kind = EncodingFault::Kind::kInvalidShiftJis;
  };
  // The s suffix on the NUL case keeps the bytes after the NUL, which a plain literal converted to
  // a string would drop.
  const std::vector<Case> cases = {
      {"ASCII, kana, kanji", "ab \xB6\xC5 \x8A\xBF\r\n", std::nullopt},
      {"0x80 and 0xFC as second bytes", "\x81\x80\xFC\xFC", std::nullopt},
      {"a lead byte without its second byte", "a\x82 b\x82", std::nullopt},
      {"a NUL", "ab\0c"s, 2, EncodingFault::Kind::kNul},
      {"0x80", "\x8A\xBF\x80", 2},
      {"0xA0", "\xA0", 0},
      {"0xFD", "a\xFD", 1},
      {"0xFE", "a\xFE", 1},
      {"0xFF after a lead byte", "\x82\xFF", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<EncodingFault> fault = sjis_fault(c.text);
    // Stops the test on a mismatch, so past the next line both optionals hold a value.
    ASSERT_EQ(fault.has_value(), c.offset.has_value());
    if (!fault) continue;
    EXPECT_EQ(fault->offset, *c.offset);
    EXPECT_EQ(fault->kind, c.kind);
    // The cast is needed where char is signed: 0xFF would otherwise compare as -1.
    EXPECT_EQ(fault->byte, static_cast<unsigned char>(c.text[*c.offset]));
  }
}

// Columns count from 1 and the second argument is a byte offset. In the second line, offset 3
// follows one two-byte character and one single-byte kana, which gives column 3.
TEST(SjisColumn, ATwoByteCharacterIsOneColumn) {
  EXPECT_EQ(sjis_column("ab\xFF", 2), 3u);
  EXPECT_EQ(sjis_column("\x8A\xBF\xB6\xFF", 3), 3u);
  EXPECT_EQ(sjis_column("\x8A\xBF", 0), 1u);
}

TEST(ForeignByteOrderMark, NamesTheEncodingAndItsByteOrder) {
  struct Case {
    std::string text;
    std::optional<std::string> what;
  };
  // The UTF-32 little-endian mark begins with the two bytes of the UTF-16 one, so the longer mark
  // has to be recognised first: 0xFF 0xFE 0x00 0x00 must not be reported as UTF-16.
  const std::vector<Case> cases = {
      {"\xFF\xFEk\0"s, "UTF-16 byte order mark (bytes 0xFF 0xFE, little-endian)"},
      {"\xFE\xFF\0k"s, "UTF-16 byte order mark (bytes 0xFE 0xFF, big-endian)"},
      {"\xFF\xFE\0\0k\0\0\0"s, "UTF-32 byte order mark (bytes 0xFF 0xFE 0x00 0x00, little-endian)"},
      {"\0\0\xFE\xFF\0\0\0k"s, "UTF-32 byte order mark (bytes 0x00 0x00 0xFE 0xFF, big-endian)"},
      {"\xEF\xBB\xBFk", std::nullopt},  // UTF-8: read
      {"\xFFk", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what.value_or("none"));
    EXPECT_EQ(foreign_byte_order_mark(c.text), c.what);
  }
}

}  // namespace
}  // namespace rozu::host
