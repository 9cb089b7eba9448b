/*
 * Checks what is decided about an input file's encoding before the program runs. The tests go from
 * finding the input's name among the arguments, through checking its bytes for a verdict and a
 * message, to choosing an encoding from the content and the locale. The byte checks write each
 * case to a real file, because the checker takes a path; the choice takes bytes already in memory.
 * Positions in the messages count lines and characters from 1, not bytes.
 */
#include "host/script/encoding_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "src/driver/options.h"

namespace rozu::host {
namespace {

using namespace std::string_literals;

using Verdict = EncodingCheck::Verdict;

// The name is found only when exactly one argument is no option. The option test is passed in from
// the program's own driver, so both agree on forms such as /G and /o=dir/out, which could be taken
// for paths.
TEST(ProgramInputName, TheOneArgumentThatIsNoOption) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {{"rozu", "-g", "memo.txt", "-o=out.txt"}, "memo.txt"},
      {{"rozu", "/home/u/memo.txt", "/G"}, "/home/u/memo.txt"},
      {{"rozu", "/o=dir/out", "memo.txt"}, "memo.txt"},  // the -o= option, not a path
      {{"rozu", "-g"}, std::nullopt},
      {{"rozu", "a.txt", "b.txt"}, std::nullopt},  // the program refuses two names
      {{"rozu"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // argv needs writable characters, so the constant case is copied. The copy is complete before
    // the pointers are taken; adding strings later could move them and leave argv dangling.
    std::vector<std::string> copy = c.args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    // Every case holds at least the program name, so back() has an element to give.
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(program_input_name(argv, &rozu::is_option_argument), c.name);
  }
}

TEST(CheckInputEncoding, RefusesOrWarnsBeforeTheRun) {
  // The process id keeps test runs that share a temporary folder from writing over each other's
  // file.
  std::string path = ::testing::TempDir() + "encoding_check_" + std::to_string(::getpid());
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8_files;
    Verdict verdict;
    std::string message;  // after the path; "" for none
  };
  // Columns count characters in the encoding being read: in かな😀 the emoji is column 3 although six
  // bytes come before it. Read as Shift_JIS, 0xC3 is a half-width kana in column 1, so the 0xA0
  // after it is column 2, and the pair 0x8A 0xBF takes one column. Literals that hold a NUL need
  // the s suffix, or the string would end at it.
  const std::vector<Case> cases = {
      {"UTF-8 that Shift_JIS holds", "\xEF\xBB\xBFwatashi\r\n%%漢字ｶﾅ①%%\n", true, Verdict::kFine,
       ""},
      {"an emoji", "a\r\nかな😀\r\n", true, Verdict::kRefused,
       ": line 2, column 3: 😀 (U+1F600) has no Shift_JIS code"},
      {"a character outside Shift_JIS", "é\n", true, Verdict::kRefused,
       ": line 1, column 1: é (U+00E9) has no Shift_JIS code"},
      {"invalid UTF-8", "ok\n\x82\xA0\n", true, Verdict::kRefused,
       ": line 2, column 1: invalid UTF-8 (byte 0x82)"},
      {"what follows 0x1A is not read", "ok\x1A\xFF", true, Verdict::kFine, ""},
      {"plain UTF-8 read as Shift_JIS", "%%かな%%\n", false, Verdict::kLooksUtf8,
       " looks like UTF-8 text, but --encoding=shift_jis reads it as Shift_JIS; without that "
       "option it is read and written as UTF-8"},
      {"UTF-8 whose bytes Shift_JIS would drop", "\xC3\xA0\xC3\xA0\n", false, Verdict::kRefused,
       ": line 1, column 2: invalid Shift_JIS (byte 0xA0); it looks like UTF-8 text, read as "
       "UTF-8 without --encoding=shift_jis"},
      {"Shift_JIS", "%%\x82\xA9\x82\xC8%%\n\xB6\xC5\n", false, Verdict::kFine, ""},
      {"half-width kana that happen to be UTF-8", "\xC3\xBD\n", false, Verdict::kFine, ""},
      {"ASCII", "watashi\n", false, Verdict::kFine, ""},
      {"a NUL in UTF-8", "ok\n漢\0字\n"s, true, Verdict::kRefused,
       ": line 2, column 2: NUL byte (0x00)"},
      {"a NUL after a character without a code", "😀\0\n"s, true, Verdict::kRefused,
       ": line 1, column 1: 😀 (U+1F600) has no Shift_JIS code"},
      {"a NUL in Shift_JIS", "\x8A\xBF\0\n"s, false, Verdict::kRefused,
       ": line 1, column 2: NUL byte (0x00)"},
      {"0xFF in Shift_JIS", "ok\n\xB6\x8A\xBF\xFF\n", false, Verdict::kRefused,
       ": line 2, column 3: invalid Shift_JIS (byte 0xFF)"},
      {"a UTF-16 mark", "\xFF\xFEo\0k\0"s, true, Verdict::kRefused,
       ": line 1, column 1: UTF-16 byte order mark (bytes 0xFF 0xFE, little-endian): the file is "
       "UTF-16 text, and only UTF-8 and Shift_JIS text is read"},
      {"a UTF-32 mark read as Shift_JIS", "\0\0\xFE\xFF\0\0\0k"s, false, Verdict::kRefused,
       ": line 1, column 1: UTF-32 byte order mark (bytes 0x00 0x00 0xFE 0xFF, big-endian): the "
       "file is UTF-32 text, and only UTF-8 and Shift_JIS text is read"},
      {"a UTF-8 mark read as Shift_JIS", "\xEF\xBB\xBFok\n", false, Verdict::kLooksUtf8,
       " begins with a UTF-8 byte order mark, but --encoding=shift_jis reads it as Shift_JIS; "
       "without that option it is read and written as UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the check opens it. Binary mode keeps \r\n and the odd bytes as written.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EncodingCheck check = check_input_encoding(path, c.utf8_files);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.message, c.message.empty() ? "" : path + c.message);
  }
  std::remove(path.c_str());
  EXPECT_EQ(check_input_encoding(path, true).verdict, Verdict::kFine);  // the program says it
}

// Content comes before the locale: text with UTF-8 or Shift_JIS characters gives the same answer
// in both columns, and the locale settles only ASCII, empty and unreadable input. An explicit
// encoding overrides both.
TEST(ChooseFileEncoding, TheInputTellsAndAPlainAsciiOneFollowsTheLocale) {
  constexpr FileEncoding kSjis = FileEncoding::kShiftJis;
  constexpr FileEncoding kUtf8 = FileEncoding::kUtf8;
  struct Case {
    const char* name;
    std::optional<std::string> input;  // nullopt: the file cannot be read
    FileEncoding in_utf8_locale;       // nl_langinfo(CODESET) "UTF-8"
    FileEncoding in_other_locale;      // "ANSI_X3.4-1968" (C) and "EUC-JP"
  };
  // The bytes 0xC3 0xBD are ý in UTF-8 and ﾃｽ in Shift_JIS, and the answer is Shift_JIS even in a
  // UTF-8 locale. Bytes valid in neither also give Shift_JIS, but a UTF-8 mark at the start
  // decides for UTF-8 even when the rest is not valid UTF-8.
  const std::vector<Case> cases = {
      {"romaji", "watashi ha gakusei desu.\r\n", kUtf8, kSjis},
      {"empty", "", kUtf8, kSjis},
      {"unreadable", std::nullopt, kUtf8, kSjis},
      {"UTF-8 kanji", "%%漢字%%\n", kUtf8, kUtf8},
      {"UTF-8 half-width kana", "ｶﾅ\n", kUtf8, kUtf8},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBFwatashi\n", kUtf8, kUtf8},
      {"Shift_JIS kanji", "%%\x8A\xBF\x8E\x9A%%\n", kSjis, kSjis},
      {"Shift_JIS half-width kana", "\xB6\xC5\n", kSjis, kSjis},
      {"Shift_JIS half-width kana that happen to be UTF-8", "\xC3\xBD\n", kSjis, kSjis},
      {"bytes that are neither", "a\xFF\n", kSjis, kSjis},
      {"a UTF-8 mark before bytes that are no UTF-8", "\xEF\xBB\xBF\x8A\xBF\n", kUtf8, kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays nullopt for an unreadable file, which is distinct from a view of an empty one. The
    // view points into the string held by the case, which outlives the calls.
    std::optional<std::string_view> input;
    if (c.input) input = *c.input;
    // The locale's codeset name must be recognised in both spellings, "UTF-8" and "utf8".
    EXPECT_EQ(choose_file_encoding(std::nullopt, input, "UTF-8"), c.in_utf8_locale);
    EXPECT_EQ(choose_file_encoding(std::nullopt, input, "utf8"), c.in_utf8_locale);
    EXPECT_EQ(choose_file_encoding(std::nullopt, input, "ANSI_X3.4-1968"), c.in_other_locale);
    EXPECT_EQ(choose_file_encoding(std::nullopt, input, "EUC-JP"), c.in_other_locale);
    for (const char* locale : {"UTF-8", "ANSI_X3.4-1968"}) {  // --encoding decides when given
      EXPECT_EQ(choose_file_encoding(kSjis, input, locale), kSjis);
      EXPECT_EQ(choose_file_encoding(kUtf8, input, locale), kUtf8);
    }
  }
}

// Found by fuzz/sjis_fuzz.cc: CP932 takes some characters one way only, so ¢ went in as 0x8191
// and came out of the run as ￠. Those that are the other reading of their code come out in the
// form the input used; an input with both forms of one code, and the others (¥ became a
// backslash), are refused.
TEST(CheckInputEncoding, TheFirstFormOfAnAmbiguousCodeDecidesAndTheOtherIsRefused) {
  std::string path = ::testing::TempDir() + "encoding_forms_" + std::to_string(::getpid());
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;    // after the path; "" for none
    SjisVariants variants;  // when it is not refused
  };
  constexpr auto kJis = SjisForm::kJis;
  constexpr auto kCp932 = SjisForm::kCp932;
  // The variants are listed in the order of the codes below. In the first case 〜 sets entry 0 to
  // the JIS form, ― entry 1 and ∥ entry 3 to the CP932 form, and ¢ entry 4 to the JIS form; the
  // codes that do not occur stay nullopt. In the fourth case two faults compete, and the emoji in
  // column 2 is reported because it comes before ∥ in column 3.
  const std::vector<Case> cases = {
      // kAmbiguousCodes: 0x8160, 0x815C, 0x817C, 0x8161, 0x8191, 0x8192, 0x81CA
      {"one form of each",
       "a〜b ―\n¢ ∥\n",
       "",
       {{kJis, kCp932, std::nullopt, kCp932, kJis, std::nullopt, std::nullopt}}},
      {"both forms, on two lines",
       "ok ～￠\nprice ¢5\n",
       ": line 2, column 7: ¢ (U+00A2) has the Shift_JIS code 0x8191 of ￠ (U+FFE0) on line 1, "
       "and the output can write only one of the two",
       {}},
      {"both forms in one line",
       "ab\n−1 and －1\n",
       ": line 2, column 8: － (U+FF0D) has the Shift_JIS code 0x817C of − (U+2212) on line 2, "
       "and the output can write only one of the two",
       {}},
      {"a character without a code before the second form",
       "‖😀∥\n",
       ": line 1, column 2: 😀 (U+1F600) has no Shift_JIS code",
       {}},
      {"a one-way character that is no reading of its code",
       "¥100\n",
       ": line 1, column 1: ¥ (U+00A5) has no Shift_JIS code",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary) << c.bytes;
    EncodingCheck check = check_input_encoding(path, true);
    EXPECT_EQ(check.verdict, c.message.empty() ? Verdict::kFine : Verdict::kRefused);
    EXPECT_EQ(check.message, c.message.empty() ? "" : path + c.message);
    // The variants mean something only for an accepted input, so refused cases leave them empty in
    // the table and unchecked.
    if (c.message.empty()) {
      EXPECT_EQ(check.variants, c.variants);
    }
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace rozu::host
