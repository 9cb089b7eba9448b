/*
 * Checks how an SKK dictionary is read, from a single candidate field up to whole files. Fields
 * are first turned into text on their own, then the installed system dictionary is searched, and
 * at last a tiny EUC-JP file written by the test pins down exact lists. Lookups take and return
 * UTF-8, and an unknown reading gives an empty list, while a file that cannot be used gives a null
 * dictionary.
 */
#include "host/decoder/skk_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::decoder {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

TEST(SkkDictionary, CandidateFields) {
  const struct {
    const char* field;
    const char* text;
  } cases[] = {
      {"漢字", "漢字"},
      {"感じ;feeling", "感じ"},
      {"(concat \"and\\057or\")", "and/or"},
      {"(concat \"a\\\"b\" \"c\")", "a\"bc"},
      {"(skk-current-date)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(skk_candidate_text(c.field), c.text);
  }
}

TEST(SkkDictionary, LooksUpTheSystemDictionary) {
  std::string error;
  // Needs the dictionary installed at the default path; without it the test fails rather than
  // skips.
  auto d = SkkDictionary::open(kDefaultSkkDictionary, error);
  ASSERT_NE(d, nullptr) << error;
  const auto kanji = d->candidates("かんじ");
  EXPECT_TRUE(contains(kanji, "漢字"));
  EXPECT_TRUE(contains(kanji, "感じ"));
  EXPECT_TRUE(contains(d->candidates("ao"), "and/or"));
  EXPECT_TRUE(contains(d->candidates("!"), "！"));  // first line of the section
  EXPECT_FALSE(d->candidates("をんな").empty());    // last line of the section
  EXPECT_TRUE(d->candidates("ぬぬぬぬぬぬ").empty());
  EXPECT_TRUE(d->candidates("").empty());
  // Okuri-ari entries ("reading + okurigana letter") are not candidates here.
  EXPECT_TRUE(d->candidates("かk").empty());
}

TEST(SkkDictionary, SmallFileAndErrors) {
  TempDir dir;
  const std::string path = dir.path() + "/jisyo";
  // EUC-JP: あ = A4 A2, い = A4 A4, 亜 = B0 A1, 胃 = B0 DF.
  std::ofstream(path, std::ios::binary)
      << ";; okuri-ari entries.\n\xA4\xA2k /\xB0\xA1/\n"
      << ";; okuri-nasi entries.\n\xA4\xA2 /\xB0\xA1;note/\n\xA4\xA4 /\xB0\xDF/\xA4\xA4/\n";
  std::string error;
  auto d = SkkDictionary::open(path, error);
  ASSERT_NE(d, nullptr) << error;
  EXPECT_EQ(d->candidates("あ"), (std::vector<std::string>{"亜"}));
  // Candidates keep the file's order, and the reading itself is kept when listed.
  EXPECT_EQ(d->candidates("い"), (std::vector<std::string>{"胃", "い"}));
  EXPECT_TRUE(d->candidates("う").empty());

  std::ofstream(dir.path() + "/plain") << "no sections\n";
  EXPECT_EQ(SkkDictionary::open(dir.path() + "/plain", error), nullptr);
  EXPECT_EQ(SkkDictionary::open(dir.path() + "/missing", error), nullptr);
}

}  // namespace
}  // namespace rozu::host::decoder
