// End-to-end runs with UTF-8 files (--encoding=utf-8) and the check of the input before a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/app_run.h"

namespace rozu::app_test {
namespace {

class Encoding : public AppRun {
 protected:
  void SetUp() override {
    AppRun::SetUp();
    write("dict.txt", "わたし\t私\nがくせい\t学生\n");
  }
  // An automatic-commit run over the table dictionary, with `extra` before the program's own
  // arguments `args`.
  RunResult convert(std::vector<std::string> extra, std::vector<std::string> args) {
    std::vector<std::string> all = {"--dict=dict.txt", "--learn=learning"};
    all.insert(all.end(), extra.begin(), extra.end());
    all.push_back("-g");
    all.insert(all.end(), args.begin(), args.end());
    return rozu(all);
  }
};

TEST_F(Encoding, Utf8FilesConvertWithKanaAndKanjiInCopiedLinesAndPassages) {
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

TEST_F(Encoding, ALineShiftJisCannotHoldIsRefusedBeforeTheRun) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"an emoji", "watashi\nkana 😀 no ato\n",
       "rozu: memo.txt: line 2, column 6: 😀 (U+1F600) has no Shift_JIS code\n"},
      {"invalid UTF-8", "ab\xFF\n",
       "rozu: memo.txt: line 1, column 3: invalid UTF-8 (byte 0xFF)\n"},
      {"Shift_JIS read as UTF-8", "%%\x8A\xBF\x8E\x9A%%\n",
       "rozu: memo.txt: line 1, column 3: invalid UTF-8 (byte 0x8A)\n"},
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

TEST_F(Encoding, AUtf8FileReadAsShiftJisIsNamedBeforeTheRun) {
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
    RunResult run = convert({"--batch"}, {"memo.txt"});
    EXPECT_EQ(run.status, 0) << run.err;  // a warning only: the run goes on
    const std::string warning =
        "rozu: warning: memo.txt looks like UTF-8 text, but it is read as Shift_JIS; give "
        "--encoding=utf-8 to read and write UTF-8 files\n";
    EXPECT_EQ(run.err.rfind(warning, 0) == 0, c.warned) << run.err;
  }
}

}  // namespace
}  // namespace rozu::app_test
