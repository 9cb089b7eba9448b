// Whole-program runs that must not lose a byte of the input, nor go on with a dictionary or an
// option that cannot be what the user meant: each is refused on standard error before the
// program starts, with a non-zero status and no output file. And the locale's name decides the
// encoding even where that locale is not installed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/app_run.h"

namespace rozu::app_test {
namespace {

using namespace std::string_literals;

class InputRefusals : public AppRun {
 protected:
  void SetUp() override {
    AppRun::SetUp();
    write("dict.txt", "わたし\t私\nきょう\t今日\n");
    write("passwd", "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000::/home/user:/bin/sh\n");
  }
  // `rozu --batch --dict=dict.txt --learn=learning OPTIONS -g memo.txt` with `env` before the
  // test environment's (run_in: it wins over its LC_ALL=C).
  RunResult convert(const std::vector<std::string>& options, std::vector<std::string> env) {
    std::vector<std::string> args = {ROZU_BINARY, "--batch", "--dict=dict.txt", "--learn=learning"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-g", "memo.txt"});
    return run_in(dir_, args, std::move(env));
  }
};

// The locale of a run: LC_ALL when `lc_all` is not empty; else LC_ALL and LC_CTYPE empty, so
// that LANG decides.
std::vector<std::string> locale_env(const std::string& lc_all, const std::string& lang = "") {
  if (!lc_all.empty()) return {"LC_ALL=" + lc_all};
  return {"LC_ALL=", "LC_CTYPE=", "LANG=" + lang};
}

TEST_F(InputRefusals, EachCaseEndsAsItMust) {
  struct Case {
    const char* name;
    std::string input;  // memo.txt
    std::vector<std::string> options;
    std::vector<std::string> env;
    int status;
    std::string err;                    // the whole of standard error
    std::optional<std::string> output;  // memo.$$$; nullopt: none is written
  };
  const std::string sjis_watashi = "\x8E\x84\n";
  // clang-format off
  const Case cases[] = {
      // Bytes the program would lose.
      {"a NUL byte", "kyou\0ha tenki\r\n"s, {}, locale_env("C"), 1,
       "rozu: memo.txt: line 1, column 5: NUL byte (0x00)\n", std::nullopt},
      {"a NUL byte in UTF-8", "watashi\n今日\0ha\n"s, {}, locale_env("C"), 1,
       "rozu: memo.txt: line 2, column 3: NUL byte (0x00)\n", std::nullopt},
      {"UTF-16 with its mark", "\xFF\xFEk\0y\0o\0u\0\r\0\n\0"s, {}, locale_env("C.UTF-8"), 1,
       "rozu: memo.txt: line 1, column 1: UTF-16 byte order mark (bytes 0xFF 0xFE, "
       "little-endian): the file is UTF-16 text, and only UTF-8 and Shift_JIS text is read\n",
       std::nullopt},
      {"UTF-16 big-endian, read as UTF-8", "\xFE\xFF\0k\0y\0o\0u"s, {"--encoding=utf-8"},
       locale_env("C"), 1,
       "rozu: memo.txt: line 1, column 1: UTF-16 byte order mark (bytes 0xFE 0xFF, "
       "big-endian): the file is UTF-16 text, and only UTF-8 and Shift_JIS text is read\n",
       std::nullopt},
      {"UTF-16 without a mark", "k\0y\0o\0u\0\n\0"s, {}, locale_env("C"), 1,
       "rozu: memo.txt: line 1, column 2: NUL byte (0x00)\n", std::nullopt},
      {"0xFF and 0xFE read as Shift_JIS", "kyou\xFF ha\xFE tenki\r\n", {}, locale_env("C"), 1,
       "rozu: memo.txt: line 1, column 5: invalid Shift_JIS (byte 0xFF)\n", std::nullopt},
      {"0xFE after a kanji", "watashi\r\n%%\x8A\xBF%%\xFE\r\n", {"--encoding=shift_jis"},
       locale_env("C.UTF-8"), 1,
       "rozu: memo.txt: line 2, column 6: invalid Shift_JIS (byte 0xFE)\n", std::nullopt},
      // The UTF-8 byte order mark: the file is UTF-8, the mark no character of it.
      {"a UTF-8 mark", "\xEF\xBB\xBFwatashi\r\n", {}, locale_env("C"), 0, "", "私\r\n"},
      {"a UTF-8 mark, then no UTF-8", "\xEF\xBB\xBFwatashi \xFF\n", {}, locale_env("C"), 1,
       "rozu: memo.txt: line 1, column 9: invalid UTF-8 (byte 0xFF)\n", std::nullopt},
      // Asked for: the mark's bytes are a two-byte code and ｿ, typed as そ.
      {"a UTF-8 mark read as Shift_JIS", "\xEF\xBB\xBF%%\x8A\xBF%%\n", {"--encoding=shift_jis"},
       locale_env("C"), 0,
       "rozu: warning: memo.txt begins with a UTF-8 byte order mark, but --encoding=shift_jis "
       "reads it as Shift_JIS; without that option it is read and written as UTF-8\n",
       "\xEF\xBB\x82\xBB\x8A\xBF\n"},
      // A locale that is not installed: its name tells whether it is UTF-8.
      {"LANG a UTF-8 locale not installed", "watashi\n", {}, locale_env("", "xx_XX.UTF-8"), 0,
       "", "私\n"},
      {"LC_ALL a utf8 locale not installed", "watashi\n", {}, locale_env("xx_XX.utf8@euro"), 0,
       "", "私\n"},
      {"LANG another locale not installed", "watashi\n", {}, locale_env("", "xx_XX.eucJP"), 0, "",
       sjis_watashi},
      // A dictionary without an entry, an option given a value it does not take.
      {"a dictionary without an entry", "watashi\n", {"--dict=passwd"}, locale_env("C"), 1,
       "rozu: the dictionary passwd holds no entry (lines reading<TAB>candidate...)\n",
       std::nullopt},
      {"--batch=yes", "watashi\n", {"--batch=yes"}, locale_env("C"), 2,
       "rozu: --batch takes no value, not \"yes\"\n", std::nullopt},
      {"--no-ime=1", "watashi\n", {"--no-ime=1"}, locale_env("C"), 2,
       "rozu: --no-ime takes no value, not \"1\"\n", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.txt", c.input);
    fs::remove(dir_ / "memo.$$$");
    RunResult run = convert(c.options, c.env);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(fs::exists(dir_ / "memo.$$$"), c.output.has_value());
    if (c.output) {
      EXPECT_EQ(read("memo.$$$"), *c.output);
    }
  }
}

// The program's own messages follow the locale's name as the files do.
TEST_F(InputRefusals, TheUsageComesInUtf8WhereTheLocalesNameSaysSo) {
  const std::string utf8 = "Usage: ROZU [-options] <入力ファイル名> [-o=出力ファイル名]";
  const std::string sjis =
      "Usage: ROZU [-options] <\x93\xFC\x97\xCD\x83t\x83@\x83"
      "C\x83\x8B"
      "\x96\xBC> [-o=";
  struct Case {
    std::vector<std::string> env;
    const std::string& usage;
  };
  // clang-format off
  const Case cases[] = {
      {locale_env("", "xx_XX.UTF-8"), utf8},
      {locale_env("xx_XX.utf8"), utf8},
      {locale_env("C"), sjis},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.back());
    RunResult run = run_in(dir_, {ROZU_BINARY, "--batch"}, c.env);
    EXPECT_NE(run.err.find(c.usage), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace rozu::app_test
