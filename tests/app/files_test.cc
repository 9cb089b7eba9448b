// The input and output files end to end: names, the same-name rule, the opens, the prompt for
// an existing output file and failed writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/run_fixture.h"

namespace rozu::testing {
namespace {

namespace fs = std::filesystem;

using Files = AppTest;

// The bytes "watashi" becomes in Shift_JIS. The output files are compared as raw bytes, so the
// expected text is encoded once here instead of being decoded on each read.
const std::string kConverted = sjis("私\n");

// Each case must lead to an output name that no earlier case has made. An existing output file
// brings up the prompt, and with the empty key script the run would end there with status 3
// instead of 0.
TEST_F(Files, OutputNames) {
  struct Case {
    const char* name;
    const char* input;  // created with "watashi\n"
    std::vector<std::string> args;
    const char* output;  // relative to the folder
  };
  fs::create_directories(dir_ / "sub");
  // The dot in the folder's name is there to catch a search over the whole path: "d.x/memo" must
  // become "d.x/memo.$$$", not "d.$$$".
  fs::create_directories(dir_ / "d.x");
  const std::string absolute = (dir_ / "abs.txt").string();
  const Case cases[] = {
      {"the extension becomes .$$$", "memo.txt", {"memo.txt"}, "memo.$$$"},
      {"names keep their case", "Memo.TXT", {"Memo.TXT"}, "Memo.$$$"},
      {"no extension", "plain", {"plain"}, "plain.$$$"},
      {"the last dot of the last component", "d.x/a.b", {"d.x/a.b"}, "d.x/a.$$$"},
      {"a dot in a directory only", "d.x/memo", {"d.x/memo"}, "d.x/memo.$$$"},
      {"in the input's directory", "sub/memo.txt", {"./sub/../sub/memo.txt"}, "sub/memo.$$$"},
      {"an absolute name", "abs.txt", {absolute}, "abs.$$$"},
      {"a .$$$ input gives .$_$", "x.$$$", {"x.$$$"}, "x.$_$"},
      {"-o= is taken from the current directory",
       "sub/in.txt",
       {"sub/in.txt", "-o=out.txt"},
       "out.txt"},
      {"a -o= name with a wildcard is taken as it is", "w.txt", {"w.txt", "-o=o*.txt"}, "o*.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.input, "watashi\n");
    std::vector<std::string> args = {"-g"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    AppRun r = run_keys("", args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(c.output), kConverted);
    EXPECT_EQ(read(c.input), "watashi\n");
    // The check below indexes row 10, so a missing or short screen has to stop the test here.
    ASSERT_EQ(r.screen.size(), 25u);
    // The frame shows the absolute output path at its right end. Only the end of the row is
    // compared, and both lengths are in bytes, so the multi-byte frame characters do not upset the
    // position.
    const std::string shown = " " + (dir_ / c.output).lexically_normal().string() + " ─┐";
    EXPECT_EQ(r.screen[10].substr(r.screen[10].size() - shown.size()), shown);
  }
}

// The rule is about the file, not its spelling: normalizing paths settles "sub/.././memo.txt",
// resolving links settles link.txt, but a hard link shows only by comparing the files themselves.
TEST_F(Files, AnotherNameOfTheInputIsRefused) {
  write("memo.txt", "watashi\n");
  write("x.$$$", "watashi\n");
  fs::create_directories(dir_ / "sub");
  // A symbolic link's target is kept as text and taken from the link's own folder, so the bare
  // name is enough. The hard link below needs real paths for both names.
  fs::create_symlink("memo.txt", dir_ / "link.txt");
  fs::create_hard_link(dir_ / "memo.txt", dir_ / "hard.txt");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"-o= the same name", {"x.$$$", "-o=x.$$$"}},
      {"-o= another spelling", {"memo.txt", "-o=sub/.././memo.txt"}},
      {"-o= a symbolic link", {"memo.txt", "-o=link.txt"}},
      {"the input by a symbolic link", {"link.txt", "-o=memo.txt"}},
      {"-o= a hard link", {"memo.txt", "-o=hard.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-g"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    AppRun r = run_keys("", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, expected_usage() + error_line("入力ファイル名と出力ファイル名が同名です。"));
    // The refusal has to come before the output is opened, since truncating it would empty the
    // input. Reading memo.txt covers its links too, as they share its contents.
    EXPECT_EQ(read("memo.txt"), "watashi\n");
    EXPECT_EQ(read("x.$$$"), "watashi\n");
  }
  // A derived name that is another name of the input: .$_$ instead; refused when that is too.
  fs::create_symlink("memo.txt", dir_ / "memo.$$$");
  AppRun derived = run_keys("", {"-g", "memo.txt"});
  EXPECT_EQ(derived.status, 0) << derived.err;
  EXPECT_EQ(read("memo.$_$"), kConverted);
  EXPECT_EQ(read("memo.txt"), "watashi\n");
  // The run above left a regular file at memo.$_$, and a symbolic link cannot be created over an
  // existing name. Renaming a link made under another name replaces that file.
  fs::create_symlink("memo.txt", dir_ / "memo.$_$.tmp");
  fs::rename(dir_ / "memo.$_$.tmp", dir_ / "memo.$_$");
  AppRun both = run_keys("", {"-g", "memo.txt"});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, expected_usage() + error_line("入力ファイル名と出力ファイル名が同名です。"));
  EXPECT_EQ(read("memo.txt"), "watashi\n");
}

TEST_F(Files, FailuresBeforeTheScreen) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;  // UTF-8
  };
  const Case cases[] = {
      {"missing input",
       {"nothere.txt"},
       255,
       "\n入力用ファイル（" + (dir_ / "nothere.txt").string() + "）をオープンできません。\n"},
      {"wildcard *", {"no*.txt"}, 1, "ワイルドカードは指定できません\n"},
      {"wildcard ?", {"n?.txt"}, 1, "ワイルドカードは指定できません\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppRun r = run_keys("", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, sjis(c.err));
    // Row 1 carries the top border of the input frame once the screen is drawn, so it must be
    // empty or absent.
    EXPECT_TRUE(r.screen.empty() || r.screen[1].empty()) << "the screen was drawn";
  }
  // A name whose absolute form is longer than a Linux path is refused, not cut short.
  AppRun r = run_keys("", {std::string(4080, 'a') + ".txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind(sjis("\nファイル名（"), 0), 0u) << r.err.substr(0, 40);
}

TEST_F(Files, ExistingOutputPrompt) {
  struct Case {
    const char* keys;
    int status;
    std::string output;
    std::string out;  // UTF-8
  };
  // This message goes to standard output and ends in "\033[0m", while the open and write failures
  // end in "\033[m". The bytes are compared exactly, so the two forms must stay apart.
  const std::string stopped = "\033[33m * 中止しました。\033[0m\n";
  const Case cases[] = {
      {"O", 0, kConverted, ""},
      {"o", 0, kConverted, ""},
      {"ﾗ", 0, kConverted, ""},  // the O key in kana mode
      {"x{RET}{SPACE}O", 0, kConverted, ""},
      {"A", 0, "old\n" + kConverted, ""},
      {"a", 0, "old\n" + kConverted, ""},
      {"ﾁ", 0, "old\n" + kConverted, ""},  // the A key in kana mode
      {"E", 255, "old\n", stopped},
      {"e", 255, "old\n", stopped},
      {"ｲ", 255, "old\n", stopped},  // the E key in kana mode
      {"{ESC}", 255, "old\n", stopped},
  };
  write("memo.txt", "watashi\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Written anew for each case, because overwrite and append change it. Keys that are no answer,
    // as in "x{RET}{SPACE}O", leave the prompt waiting.
    write("memo.$$$", "old\n");
    AppRun r = run_keys(c.keys, {"-g", "memo.txt"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(read("memo.$$$"), c.output);
    EXPECT_EQ(r.out, sjis(c.out));
    EXPECT_EQ(r.err, kFkeyLineCodes);
    EXPECT_EQ(area(r, 23, 23)[0], "");
  }
  // The prompt in the guide area while it waits.
  AppRun waiting = run_keys("", {"-g", "memo.txt"});
  EXPECT_EQ(waiting.status, 3);
  EXPECT_EQ(area(waiting, 23, 23)[0],
            "  出力ファイルは既に存在します。 O)verwrite, A)ppend, E)scape :");
}

TEST_F(Files, OutputFailures) {
  write("memo.txt", "watashi\n\ngakusei\n");
  fs::create_directories(dir_ / "sub");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* keys;
    std::string out;  // UTF-8
  };
  const std::string not_opened = "）をオープンできません。\033[m\n";
  // The keys answer the existing-file prompt, which comes before the open: sub and /dev/full exist
  // and need an answer, nodir/out.txt does not. /dev/full opens normally and fails only when
  // written to.
  const Case cases[] = {
      {"no such directory",
       {"-o=nodir/out.txt"},
       "",
       "\033[33m * 出力用ファイル（" + (dir_ / "nodir/out.txt").string() + not_opened},
      {"a directory",
       {"-o=sub"},
       "O",
       "\033[33m * 出力用ファイル（" + (dir_ / "sub").string() + not_opened},
      {"a full device",
       {"-o=/dev/full"},
       "O",
       "\033[33m * 出力用ファイル（/dev/full）に書き込めません。\033[m\n"},
      {"a full device, -r",
       {"-r", "-o=/dev/full"},
       "A",
       "\033[33m * 出力用ファイル（/dev/full）に書き込めません。\033[m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-g"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("memo.txt");
    AppRun r = run_keys(c.keys, args);
    EXPECT_EQ(r.status, 255);
    // An exact match, so a failure is reported once even though the input has several lines to
    // write.
    EXPECT_EQ(r.out, sjis(c.out));
    EXPECT_EQ(r.err, kFkeyLineCodes);
    EXPECT_EQ(area(r, 23, 25), (std::vector<std::string>{"", "", ""}));
  }
}

TEST_F(Files, WithoutOutputNoFileIsMade) {
  // The middle line asks for output from within the text, yet "-o-" on the command line still
  // holds. That line is not converted either: the output area shows only the other two, joined
  // because -r is not given.
  write("memo.txt", "watashi\n.rozu -o+\ngakusei\n");
  AppRun r = run_keys("", {"-g", "-o-", "memo.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(exists("memo.$$$"));
  EXPECT_EQ(output_area(r), (std::vector<std::string>{"私学生"}));
}

}  // namespace
}  // namespace rozu::testing
