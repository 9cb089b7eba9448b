// End-to-end runs with UTF-8 files, the choice of the encoding without --encoding, and the check
// of the input before a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/app_run.h"

namespace rozu::app_test {
namespace {

// Runs the real program on files of UTF-8, Shift_JIS or plain ASCII text and compares exit status,
// messages and output bytes. SetUp puts a two-word dictionary in the temporary folder that AppRun
// supplies; each test writes its input, and an old output where it needs one, then goes through
// convert. That helper fixes the locale for each run, because without --encoding the locale can
// decide the encoding. The cases of a table share one folder, so a loop whose next run would meet
// the output of the last one removes it first.
class Encoding : public AppRun {
 protected:
  void SetUp() override {
    AppRun::SetUp();
    write("dict.txt", "わたし\t私\nがくせい\t学生\n");
  }
  // An automatic-commit run over the table dictionary, with `extra` before the program's own
  // arguments `args`, in the locale `locale` (LC_ALL).
  RunResult convert(std::vector<std::string> extra, std::vector<std::string> args,
                    const std::string& locale = "C") {
    // Host options go before -g, the program's own arguments after it. The learning file, like the
    // cache named below, lies in the test's folder, so nothing learnt elsewhere can change a
    // conversion.
    std::vector<std::string> all = {ROZU_BINARY, "--dict=dict.txt", "--learn=learning"};
    all.insert(all.end(), extra.begin(), extra.end());
    all.push_back("-g");
    all.insert(all.end(), args.begin(), args.end());
    // LC_ALL outranks LANG and the other LC_ variables, so the result does not hang on the locale
    // of the shell that started the tests.
    return run_in(dir_, all, {"LC_ALL=" + locale, "XDG_CACHE_HOME=" + (dir_ / ".cache").string()});
  }
};

TEST_F(Encoding, Utf8FilesConvertWithKanaAndKanjiInCopiedLinesAndPassages) {
  // The first line and the passage come out joined; the empty line after them ends the paragraph
  // and gives the single line break. The lines that start with blanks or a dot are copied, the
  // blanks widened, while the .ROZU line leaves nothing in the output.
  write("memo.txt",
        "watashi ha gakusei desu.\r\n"
        "%%漢字とかな%%\r\n"
        "\r\n"
        "  すでに漢字の行\r\n"
        ".ｶﾅの行はそのまま\r\n"
        ".ROZU -r\r\n"
        "watashi\r\n");
  RunResult run = convert({"--batch", "--encoding=utf-8"}, {"memo.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read("memo.$$$"),
            "私は学生です。漢字とかな\r\n"
            "　　すでに漢字の行\r\n"
            ".ｶﾅの行はそのまま\r\n"
            "私\r\n");
}

TEST_F(Encoding, AppendingToAUtf8FileKeepsItUtf8) {
  write("memo.txt", "gakusei\n");
  write("memo.out", "前の行\n");
  write("keys.txt", "a");  // the existing-file prompt: append
  RunResult run = convert({"--keys=keys.txt", "--encoding=utf-8"}, {"-o=memo.out", "memo.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read("memo.out"), "前の行\n学生\n");
}

// An output appended to keeps its own form of a code the input leaves open; where the input uses
// one, the input's wins and the file's earlier lines stay as they are.
TEST_F(Encoding, EachAmbiguousCharacterComesOutInTheFormTheInputUsed) {
  struct Case {
    const char* name;
    std::string input;
    std::string old_output;  // appended to; "" for a new file
    std::string output;
  };
  // `~` is the input method's 〜, Shift_JIS 0x8160 as the input's own.
  const Case cases[] = {
      {"the JIS forms", "%%〜—−‖¢£¬%%\n", "", "〜—−‖¢£¬\n"},
      {"the CP932 forms", "%%～―－∥￠￡￢%%\n", "", "～―－∥￠￡￢\n"},
      {"each code its own", "%%〜―%%\n%%−∥%%\n", "", "〜―−∥\n"},
      {"the input method's after a WAVE DASH", "%%〜%%gakusei~\n", "", "〜学生〜\n"},
      {"the input method's after a FULLWIDTH TILDE", "%%～%%gakusei~\n", "", "～学生～\n"},
      {"neither form in the input", "gakusei~\n", "", "学生～\n"},
      {"appended: neither in the input", "gakusei~\n", "前〜\n", "前〜\n学生〜\n"},
      {"appended: the input's other form", "%%～%%gakusei~\n", "前〜\n", "前〜\n～学生～\n"},
  };
  // The old file counts only where the input is silent: `gakusei~` alone gives 学生～ in a new file
  // but 学生〜 after an old 前〜.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.txt", c.input);
    // Every case passes --existing=append, so a file left by the case before would be continued.
    // An empty old_output then means that there is nothing to append to.
    fs::remove(dir_ / "memo.out");
    if (!c.old_output.empty()) write("memo.out", c.old_output);
    RunResult run =
        convert({"--batch", "--encoding=utf-8", "--existing=append"}, {"-o=memo.out", "memo.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read("memo.out"), c.output);
  }
}

TEST_F(Encoding, AnInputShiftJisCannotHoldIsRefusedBeforeTheRun) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // Columns count characters from 1, not bytes: in the last case ￠ is the eighth character but
  // starts at the ninth byte, since ¢ takes two bytes in UTF-8. When both forms of a code occur,
  // the later one is reported, with the line of the earlier.
  const Case cases[] = {
      {"an emoji", "watashi\nkana 😀 no ato\n",
       "rozu: memo.txt: line 2, column 6: 😀 (U+1F600) has no Shift_JIS code\n"},
      {"invalid UTF-8", "ab\xFF\n",
       "rozu: memo.txt: line 1, column 3: invalid UTF-8 (byte 0xFF)\n"},
      {"Shift_JIS read as UTF-8", "%%\x8A\xBF\x8E\x9A%%\n",
       "rozu: memo.txt: line 1, column 3: invalid UTF-8 (byte 0x8A)\n"},
      {"both forms of one code", "%%〜%%\nabc ～ def\n",
       "rozu: memo.txt: line 2, column 5: ～ (U+FF5E) has the Shift_JIS code 0x8160 of 〜 (U+301C) "
       "on line 1, and the output can write only one of the two\n"},
      {"both forms in one line", "¢5 and ￠6\n",
       "rozu: memo.txt: line 1, column 8: ￠ (U+FFE0) has the Shift_JIS code 0x8191 of ¢ (U+00A2) "
       "on line 1, and the output can write only one of the two\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.txt", c.bytes);
    RunResult run = convert({"--batch", "--encoding=utf-8"}, {"memo.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);  // nothing of the program's screen before it
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "memo.$$$"));
  }
}

TEST_F(Encoding, WithoutTheOptionTheInputAndTheLocaleDecide) {
  const std::string utf8 = "私は学生です。\n";
  const std::string sjis = "\x8E\x84\x82\xCD\x8Aw\x90\xB6\x82\xC5\x82\xB7\x81\x42\n";
  struct Case {
    const char* name;
    std::string input;
    const char* locale;
    std::string output;
  };
  // Romaji is plain ASCII, which fits both encodings, so the locale settles it. Other bytes settle
  // it themselves: the last two cases each run in the locale that would pick the opposite
  // encoding.
  const Case cases[] = {
      {"romaji in a UTF-8 locale", "watashi ha gakusei desu.\n", "C.UTF-8", utf8},
      {"romaji in the C locale", "watashi ha gakusei desu.\n", "C", sjis},
      {"UTF-8 in the C locale", "%%私は%%gakusei desu.\n", "C", utf8},
      {"Shift_JIS in a UTF-8 locale", "%%\x8E\x84\x82\xCD%%gakusei desu.\n", "C.UTF-8", sjis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.txt", c.input);
    // This run passes no --existing, so the output of the case before must be gone.
    fs::remove(dir_ / "memo.$$$");
    RunResult run = convert({"--batch"}, {"memo.txt"}, c.locale);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read("memo.$$$"), c.output);
  }
}

TEST_F(Encoding, AppendingKeepsTheOutputsOwnEncoding) {
  write("memo.txt", "gakusei\n");  // plain ASCII: the locale would decide
  write("utf8.out", "前の行\n");
  write("sjis.out", "\x91O\x82\xCC\x8Ds\n");  // 前の行
  // Each old file is continued in the locale that would choose the opposite encoding for ASCII
  // input, so only the bytes already in that file can explain the result.
  RunResult into_utf8 = convert({"--batch", "--existing=append"}, {"-o=utf8.out", "memo.txt"}, "C");
  EXPECT_EQ(into_utf8.status, 0) << into_utf8.err;
  EXPECT_EQ(read("utf8.out"), "前の行\n学生\n");
  RunResult into_sjis =
      convert({"--batch", "--existing=append"}, {"-o=sjis.out", "memo.txt"}, "C.UTF-8");
  EXPECT_EQ(into_sjis.status, 0) << into_sjis.err;
  EXPECT_EQ(read("sjis.out"), "\x91O\x82\xCC\x8Ds\n\x8Aw\x90\xB6\n");
}

TEST_F(Encoding, AUtf8FileReadAsShiftJisByTheOptionIsNamedBeforeTheRun) {
  struct Case {
    const char* name;
    std::string bytes;
    bool warned;
  };
  const Case cases[] = {
      {"UTF-8 kanji", "%%漢字%%\n", true},
      {"UTF-8 half-width kana", "ｶﾅ\n", true},
      {"Shift_JIS", "%%\x8A\xBF\x8E\x9A%%\n", false},
      {"ASCII", "watashi\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.txt", c.bytes);
    fs::remove(dir_ / "memo.$$$");
    RunResult run = convert({"--batch", "--encoding=shift_jis"}, {"memo.txt"});
    EXPECT_EQ(run.status, 0) << run.err;  // a warning only: the run goes on
    const std::string warning =
        "rozu: warning: memo.txt looks like UTF-8 text, but --encoding=shift_jis reads it as "
        "Shift_JIS; without that option it is read and written as UTF-8\n";
    // One comparison covers both outcomes: the warning must open the error output when `warned` is
    // true and must not when it is false.
    EXPECT_EQ(run.err.rfind(warning, 0) == 0, c.warned) << run.err;
  }
}

}  // namespace
}  // namespace rozu::app_test
