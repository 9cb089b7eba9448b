// Key scenarios over the table converter, driven through far calls.
#include <gtest/gtest.h>

#include "host/machine/layout.h"
#include "tests/host/ime/ime_driver.h"

namespace rozu::host::testing {
namespace {

// Each line is a reading, a tab and its candidates in order. The scenarios depend on that order:
// the digit 3 must pick 幹事, and the second press on わたし must reach 渡し. は has no line of its own,
// so its clause offers just the kana forms, 1:は and 2:ハ.
constexpr const char* kDictionary =
    "わたし\t私\t渡し\n"
    "がくせい\t学生\n"
    "かんじ\t漢字\t感じ\t幹事\n";

ImeSetup table_options() {
  ImeSetup options;
  options.dict_path = temporary_file("dict.txt", kDictionary);
  options.learn_path = temporary_file("learning-unused", "");
  return options;
}

// One row is one complete run: the modes are set, the keys are typed, and the expected fields
// describe what is left after the last key. Names in braces are special keys, with S- for shift;
// other characters are typed as they stand.
struct Scenario {
  const char* name;
  uint16_t input_mode;
  uint16_t conversion_mode;
  const char* keys;
  uint16_t status;  // of the last key
  const char* composition;
  // The bytes are those of the Shift_JIS text, so わたし needs six pairs and half-width ﾜﾀｼ three.
  const char* attrs;       // hex, one pair per byte; null: not checked
  const char* commits;     // everything committed on the way
  const char* guide_list;  // the guide line after its mode part; null: not checked
};

// Takes 17 columns: 1 + 8 + 1 + 6 + 1, with two for a full-width character. The text belongs to
// input mode 1 with conversion mode 0 and fits no other pair of modes.
constexpr const char* kModeRomajiMulti = " ローマ字 連文節 ";

// Status 0 means the key was used, 1 that it was passed back, 2 that text was committed and 3 that
// a commit was taken back. In "watashi{SPACE}{SPACE}" the first press converts to candidate 1, 私,
// without a list; the second moves to candidate 2, 渡し, and brings the list up, where the two kana
// forms follow the dictionary's candidates.
const Scenario kScenarios[] = {
    {"romaji composing", 1, 0, "watashi", 0, "わたし", "080808080808", "", ""},
    {"pending keys shown", 1, 0, "watas", 0, "わたs", "0808080808", "", ""},
    {"multi-clause conversion", 1, 0, "watashihagakusei{SPACE}", 0, "私は学生", "A4A4080808080808",
     "", ""},
    {"xfer converts too", 1, 0, "gakusei{XFER}", 0, "学生", "A4A4A4A4", "", ""},
    {"commit of the first candidates", 1, 0, "watashihagakusei{SPACE}{RET}", 2, "", "", "私は学生",
     ""},
    {"return commits the kana", 1, 0, "watashin{RET}", 2, "", "", "わたしん", ""},
    {"second press shows the list", 1, 0, "watashi{SPACE}{SPACE}", 0, "渡し", "A4A4A4A4", "",
     " 1:私 2:渡し 3:わたし 4:ワタシ (1/1)"},
    {"a digit chooses from the list", 1, 0, "kanji{SPACE}{SPACE}{SPACE}3", 0, "幹事", nullptr, "",
     ""},
    {"down and up", 1, 0, "kanji{SPACE}{DOWN}{DOWN}{UP}", 0, "感じ", nullptr, "", nullptr},
    {"focus moves right", 1, 0, "watashihagakusei{SPACE}{RIGHT}{SPACE}", 0, "私ハ学生",
     "0808A4A408080808", "", " 1:は 2:ハ (1/1)"},
    {"focus stops at the ends", 1, 0, "watashihagakusei{SPACE}{LEFT}", 0, "私は学生",
     "A4A4080808080808", "", ""},
    {"shorten the clause", 1, 0, "watashi{SPACE}{S-LEFT}", 0, "わたし", "A4A4A4A40808", "", ""},
    {"lengthen the clause", 1, 0, "watashihagakusei{SPACE}{S-RIGHT}", 0, "わたしは学生",
     "A4A4A4A4A4A4A4A408080808", "", ""},
    {"escape returns to composing", 1, 0, "watashi{SPACE}{ESC}", 0, "わたし", "080808080808", "",
     ""},
    {"backspace returns to composing", 1, 0, "watashi{SPACE}{BS}", 0, "わたし", nullptr, "", ""},
    {"backspace deletes a character", 1, 0, "watashi{BS}", 0, "わた", nullptr, "", ""},
    {"escape drops the composition", 1, 0, "watashi{ESC}", 0, "", "", "", ""},
    {"backspace to empty", 1, 0, "wa{BS}", 0, "", "", "", ""},
    {"a character key commits and composes", 1, 0, "watashi{SPACE}g", 2, "g", "08", "私", ""},
    {"f6 hiragana", 1, 0, "watashi{F7}{ESC}{F6}", 0, "わたし", nullptr, "", ""},
    {"f7 katakana", 1, 0, "watashi{F7}", 0, "ワタシ", nullptr, "", ""},
    {"f8 half-width katakana", 1, 0, "watashi{F8}", 0, "ﾜﾀｼ", "A4A4A4", "", ""},
    {"f9 full-width alphanumerics", 1, 0, "watashi{F9}{RET}", 2, "", "", "ｗａｔａｓｈｉ", ""},
    {"f10 half-width alphanumerics", 1, 0, "watashi{F10}", 0, "watashi", nullptr, "", ""},
    {"single clause", 1, 1, "watashihagakusei{SPACE}", 0, "わたしはがくせい", nullptr, "", ""},
    {"single clause from the table", 1, 1, "gakusei{SPACE}{RET}", 2, "", "", "学生", ""},
    {"automatic: a stop converts at once", 1, 2, "watashi,", 0, "私、", "A4A40808", "", ""},
    {"automatic: the next key commits", 1, 2, "watashi,gakusei.{RET}", 2, "", "", "私、学生。", ""},
    {"automatic: space converts", 1, 2, "gakusei{SPACE}", 0, "学生", nullptr, "", ""},
    {"kana input", 2, 0, "\xB6\xDE\xB8\xBE\xB2{SPACE}", 0, "学生", nullptr, "", ""},
    {"take-back reopens the conversion", 1, 0, "watashi{SPACE}{SPACE}{RET}{S-XFER}", 3, "渡し",
     "A4A4A4A4", "渡し", ""},
    {"take-back of kana converts them", 1, 0, "gakusei{RET}{S-XFER}", 3, "学生", nullptr,
     "がくせい", ""},
    {"a second take-back is passed back", 1, 0, "gakusei{RET}{S-XFER}{ESC}{ESC}{S-XFER}", 1, "", "",
     "がくせい", ""},
    {"unlisted keys do nothing while composing", 1, 0, "wa{DEL}", 0, "わ", nullptr, "", ""},
    {"unlisted keys do nothing while converting", 1, 0, "wa{SPACE}{HOME}", 0, "わ", nullptr, "",
     ""},
};

TEST(SessionScenario, Table) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    // A new driver for each row keeps commits, modes and a possible take-back from reaching the
    // next row.
    ImeDriver ime(table_options());
    ASSERT_TRUE(ime.installed()) << ime.why();
    ime.call(3, s.input_mode);
    ime.call(4, s.conversion_mode);
    uint16_t status = ime.type(s.keys);
    EXPECT_EQ(status, s.status);
    EXPECT_EQ(ime.composition(), s.composition);
    if (s.attrs != nullptr) {
      EXPECT_EQ(ime.composition_attrs(), s.attrs);
    }
    EXPECT_EQ(ime.commits(), s.commits);
    // A row in other modes skips this check even when it names a guide list, because the mode part
    // would differ. An empty guide list is still a check: it asserts that no list follows the mode
    // part.
    if (s.guide_list != nullptr && s.input_mode == 1 && s.conversion_mode == 0) {
      EXPECT_EQ(ime.guide(), std::string(kModeRomajiMulti) + s.guide_list);
    }
  }
}

struct PassedCase {
  const char* keys;
  // The key code handed back to the program; the low byte holds the character where there is one,
  // as 0x20 in 0x3420 for the space.
  uint16_t key_extra;
};

TEST(SessionScenario, KeysPassedBackWhenNothingIsComposed) {
  const PassedCase cases[] = {
      {"{SPACE}", 0x3420}, {"{XFER}", 0x3500},   {"{RET}", 0x1C0D},      {"{ESC}", 0x001B},
      {"{BS}", 0x0E08},    {"{ROLLUP}", 0x3661}, {"{ROLLDOWN}", 0x3762}, {"{INS}", 0x3863},
      {"{DEL}", 0x3964},   {"{UP}", 0x3A65},     {"{LEFT}", 0x3B66},     {"{RIGHT}", 0x3C67},
      {"{DOWN}", 0x3D68},  {"{HOME}", 0x3E69},   {"{HELP}", 0x3F6A},     {"{S-XFER}", 0xA500},
      {"{F1}", 0x6200},    {"{NFER}", 0x5100},
  };
  // One driver can serve all the cases because none of these keys starts a composition, so the
  // session is still empty when the next one arrives.
  ImeDriver ime(table_options());
  for (const PassedCase& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(ime.type(c.keys), 1);
    EXPECT_EQ(ime.key_extra(), c.key_extra);
  }
  // The typed {S-XFER} above carries a code of its own, 0xA500. Here the plain XFER code comes
  // with a shift byte, and it must come back unchanged as 0x3500.
  EXPECT_EQ(ime.key(0x3500, 0x01), 1);  // SHIFT+XFER told by the shift byte alone
  EXPECT_EQ(ime.key_extra(), 0x3500);
}

// Follows the flags key by key through one composition. They don't accumulate: 0x80 is there for
// the key that brings the list up and gone at the next, and a key that does nothing leaves 0.
TEST(SessionScenario, StatusFlags) {
  ImeDriver ime(table_options());
  ime.call(1);
  EXPECT_EQ(ime.status_flags(), 0x01);
  ime.type("w");
  EXPECT_EQ(ime.status_flags(), 0x100);  // pending key shown
  ime.type("a");
  EXPECT_EQ(ime.status_flags(), 0x100);
  ime.type("{SPACE}");
  EXPECT_EQ(ime.status_flags(), 0x100);
  ime.type("{SPACE}");
  EXPECT_EQ(ime.status_flags(), 0x100 | 0x80 | 0x02);  // the list appears
  ime.type("{SPACE}");
  EXPECT_EQ(ime.status_flags(), 0x100 | 0x02);
  // HOME is ignored while converting, so neither the text nor the guide line changes.
  ime.type("{HOME}");
  EXPECT_EQ(ime.status_flags(), 0);
  ime.type("{RET}");
  EXPECT_EQ(ime.status_flags(), 0x100 | 0x02);  // empty again, the list gone
}

TEST(SessionScenario, GuideLineAttributesAndPages) {
  std::string dict = "あ";
  // Twenty candidates at six to a page need four pages, hence the (1/4) below.
  for (int i = 0; i < 20; ++i) dict += "\t候補" + std::to_string(i);
  ImeSetup options;
  options.dict_path = temporary_file("pages.txt", dict + "\n");
  ImeDriver ime(options);
  ime.type("a{SPACE}{SPACE}");
  std::string guide = ime.guide();
  EXPECT_EQ(guide, std::string(kModeRomajiMulti) +
                       " 1:候補0 2:候補1 3:候補2 4:候補3 5:候補4 6:候補5 (1/4)");
  std::string attrs = ime.guide_attrs();
  // Two hex digits describe one column, and the guide line has to fit a row of 80.
  EXPECT_LE(attrs.size() / 2, 80u);
  // The mode part reverse, the list white, the chosen candidate reverse.
  EXPECT_EQ(attrs.substr(0, 2), "04");
  EXPECT_EQ(attrs.substr(17 * 2, 2), "00");
  // Column 28: the mode part (17), a space (1), "1:" (2), 候補0 (5), a space (1) and "2:" (2).
  // Candidate 2 is the chosen one because the second SPACE already moved on from candidate 1.
  EXPECT_EQ(attrs.substr((17 + 1 + 2 + 5 + 1 + 2) * 2, 5 * 2), "0404040404");  // 候補1
  // Five more presses go from candidate 2 to candidate 7, 候補6, which is the first on page 2.
  ime.type("{SPACE}{SPACE}{SPACE}{SPACE}{SPACE}");
  EXPECT_NE(ime.guide().find("1:候補6"), std::string::npos);
  EXPECT_NE(ime.guide().find("(2/4)"), std::string::npos);
  // The digit counts within the page shown: 2 on page 2 is the eighth candidate, 候補7.
  ime.type("2{RET}");
  EXPECT_EQ(ime.commits(), "候補7");
}

}  // namespace
}  // namespace rozu::host::testing
