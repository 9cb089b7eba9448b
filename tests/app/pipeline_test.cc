// The line pipeline end to end: what each kind of source line gives in the output file and in
// the output area, the line result codes, the three ends and the main screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run_fixture.h"

namespace rozu::testing {
namespace {

namespace fs = std::filesystem;

using Pipeline = AppTest;

// Runs the whole program on small input files with scripted keys and compares the output file, the
// two standard streams and the final screen with what is expected. Two tables hold the cases for a
// normal end and for an abort; the other tests look at a refused input, the finished screen and
// the screen while a key is awaited. Expected file texts are written in UTF-8 and go through sjis
// before the comparison, as these runs write Shift_JIS. Runs share the fixture's directory, so
// memo.$$$ is removed between runs that write it anew.
std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Two keys for each dialogue of a line: RETURN commits, the second RETURN comes back unused
// and ends the dialogue.
const std::string kNext = "{RET}{RET}";

// The end texts stand at column 32 of the conversion area.
const std::string kAtColumn32(31, ' ');

// 600 bytes: read as a line of 511 bytes and one of 89 that begins with a blank.
const std::string kLongLine = repeat("watashi ", 75) + "\n";

// A case gives both the file and the output area because the two can differ: -o- silences only the
// file, and the screen shows an indent as boxes and wraps long lines.
TEST_F(Pipeline, WhatEachLineGives) {
  struct Case {
    const char* name;
    std::string input;  // ASCII
    std::vector<std::string> args;
    std::string keys;
    std::string output;  // UTF-8
    std::vector<std::string> output_area;
  };
  const Case cases[] = {
      {"consecutive lines run together; one empty line ends them, two give two breaks",
       "watashi\ngakusei\n\nwatashi\n\n\ngakusei\n",
       {"-g"},
       "",
       "私学生\n私\n\n学生\n",
       {"私学生", "私", "", "学生"}},
      {"-r: every line ends its output line, an empty line adds one",
       "watashi\ngakusei\n\nwatashi\n",
       {"-g", "-r"},
       "",
       "私\n学生\n\n私\n",
       {"私", "学生", "", "私"}},
      {"a line of blanks and tabs is an empty line",
       "watashi\n \t  \ngakusei\n",
       {"-g"},
       "",
       "私\n学生\n",
       {"私", "学生"}},
      {"indented lines: a break first, a full-width blank per blank, two per tab",
       "watashi\n  watashi\n\tgakusei\n",
       {"-g"},
       "",
       "私\n　　私\n　　学生\n",
       {"私", "□□私", "□□学生"}},
      {"an indented first line gets no break; more than four blanks all get boxes",
       "      watashi\n",
       {"-g"},
       "",
       "　　　　　　私\n",
       {"□□□□□□私"}},
      {"-s drops leading blanks and tabs",
       "watashi\n  watashi\n\tgakusei\n",
       {"-g", "-s"},
       "",
       "私私学生\n",
       {"私私学生"}},
      {"dot lines are copied, after a break",
       "watashi\n.dot line\ngakusei\n",
       {"-g"},
       "",
       "私\n.dot line\n学生\n",
       {"私", ".dot line", "学生"}},
      {"-f converts dot lines", "watashi\n.watashi\n", {"-g", "-f"}, "", "私。私\n", {"私。私"}},
      {"-r: a copied line gets no break first",
       "watashi\n.dot\n",
       {"-g", "-r"},
       "",
       "私\n.dot\n",
       {"私", ".dot"}},
      {"directive lines: -% copies until -%-, the directive lines themselves give nothing",
       "watashi\n.rozu -%\ngakusei\n  x\n.ROZU\t-%-\nwatashi\n",
       {"-g"},
       "",
       "私\ngakusei\n  x\n私\n",
       {"私", "gakusei", "  x", "私"}},
      {"a dot and the keyword alone, or with trailing blanks, is a dot line",
       "watashi\n.rozu\n.ROZU  \n.rozux -r\n",
       {"-g"},
       "",
       "私\n.rozu\n.ROZU\n.rozux -r\n",
       {"私", ".rozu", ".ROZU", ".rozux -r"}},
      {"-l+2 on line 2 drops lines 3 and 4; -l+0 changes nothing",
       "watashi\n.Rozu -l+2\nx\ny\ngakusei\n.rozu -l+0\nwatashi\n",
       {"-g"},
       "",
       "私学生私\n",
       {"私学生私"}},
      {"-l= in a directive line; with -l+ in the same line -l+ wins",
       "watashi\n.rozu -l=5\nx\ny\ngakusei\n.rozu -l=99 -l+1\nz\nwatashi\n",
       {"-g"},
       "",
       "私学生私\n",
       {"私学生私"}},
      {"-l=3 drops lines 1 and 2, a directive line among them; line 3 is indented",
       ".rozu -o-\nx\n  watashi\n",
       {"-g", "-l=3"},
       "",
       "\n　　私\n",
       {"", "□□私"}},
      {"-o- and -o+ in directive lines stop and resume the file; the screen goes on",
       "watashi\n.rozu -o-\ngakusei\n\n.rozu -o+\nwatashi\n",
       {"-g"},
       "",
       "私私\n",
       {"私学生", "私"}},
      {"a line of 600 bytes is two lines",
       kLongLine + "gakusei\n",
       {"-g"},
       "",
       repeat("私", 64) + "\n　" + repeat("私", 11) + "学生\n",
       {repeat("私", 38), repeat("私", 26), "□" + repeat("私", 11) + "学生"}},
      {"an empty input file gives one line break", "", {"-g"}, "", "\n", {}},
      {"only dropped and directive lines give one line break",
       "x\n.rozu -r\n",
       {"-g", "-l=2"},
       "",
       "\n",
       {}},
      {"manual: RETURN twice at each dialogue",
       "watashi gakusei\n",
       {},
       kNext + kNext,
       "私学生\n",
       {"私学生"}},
      {"DEL skips the line: the committed text goes too",
       "watashi\ngakusei\n",
       {},
       "{RET}{DEL}" + kNext,
       "学生\n",
       {"学生"}},
      {"DEL with -r leaves the line break",
       "watashi\ngakusei\n",
       {"-r"},
       "{RET}{DEL}" + kNext,
       "\n学生\n",
       {"", "学生"}},
      {"DEL on an indented line keeps its blanks",
       "watashi\n  gakusei\n",
       {},
       kNext + "{RET}{DEL}",
       "私\n　　\n",
       {"私", "□□"}},
      {"CLR converts the line again",
       "watashi gakusei\n",
       {},
       kNext + "{RET}{HOME}" + kNext + kNext,
       "私学生\n",
       {"私学生"}},
      {"INS: the typed text first, then the line again",
       "watashi\n",
       {},
       "{RET}{INS}gakusei{SPACE}" + kNext + kNext,
       "学生私\n",
       {"学生私"}},
      {"INS with -r: each text ends its line",
       "watashi\n",
       {"-r"},
       "{RET}{INS}gakusei{SPACE}" + kNext + kNext,
       "学生\n私\n",
       {"学生", "私"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.txt", c.input);
    // A file left by the case before could otherwise be read as this run's result, or be met by
    // the program as an existing output file.
    fs::remove(dir_ / "memo.$$$");
    std::vector<std::string> args = c.args;
    args.push_back("memo.txt");
    AppRun r = run_keys(c.keys, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("memo.$$$"), sjis(c.output));
    EXPECT_EQ(r.out, "");
    // The comparison is exact, so a warning on standard error fails the case even when the output
    // is right.
    EXPECT_EQ(r.err, kFkeyLineCodes);
    EXPECT_EQ(output_area(r), c.output_area);
    // Rows 7 to 9 are the inside of the conversion frame, whose edges are rows 6 and 10. The empty
    // rows around the end text show that no converted text is left there.
    EXPECT_EQ(area(r, 7, 9), (std::vector<std::string>{"", kAtColumn32 + "（変換終了）", ""}));
  }
}

// An abort keeps what was committed so far but adds no final line break, unlike the normal end,
// and the exit status is still 0.
TEST_F(Pipeline, AbortReportsTheLineAndThePosition) {
  struct Case {
    const char* name;
    std::string input;
    std::string keys;
    std::string output;  // UTF-8
    std::string report;  // after "\033[33m<input name> "
  };
  // The reported column is counted from the first character after the indent: "watashi" fills
  // columns 1 to 7 and the blank after it is 8, with or without "  \t" in front. That indent still
  // reaches the file, as four full-width blanks: one for each blank and two for the tab. A line
  // whose last text was committed is reported as done, without a column.
  const Case cases[] = {
      {"ESC at the end of line 2: the whole line", "watashi\ngakusei\n", kNext + "{RET}{ESC}",
       "私学生", "(2) : この行番号まで変換処理を行った。\033[m\n"},
      {"ESC at the blank of byte 7: column 8", "watashi gakusei\n", "{RET}{ESC}", "私",
       "(1) : この行番号の途中（8桁め）で処理を中断した。\033[m\n"},
      {"leading blanks are not counted", "  \twatashi gakusei\n", "{RET}{ESC}", "　　　　私",
       "(1) : この行番号の途中（8桁め）で処理を中断した。\033[m\n"},
      {"the second piece of a 600-byte line is line 2", kLongLine, kNext + kNext + "{RET}{ESC}",
       repeat("私", 64) + "\n　私", "(2) : この行番号の途中（8桁め）で処理を中断した。\033[m\n"},
      {"ESC while inserting ends the run with the typed text", "watashi\n",
       "{RET}{INS}gakusei{SPACE}{RET}{ESC}", "学生",
       "(1) : この行番号まで変換処理を行った。\033[m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.txt", c.input);
    fs::remove(dir_ / "memo.$$$");
    AppRun r = run_keys(c.keys, {"memo.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("memo.$$$"), sjis(c.output));
    // The argument is the bare name memo.txt, but the report gives the full path.
    EXPECT_EQ(r.out, sjis("\033[33m" + (dir_ / "memo.txt").string() + " " + c.report));
    EXPECT_EQ(r.err, kFkeyLineCodes);
    EXPECT_EQ(area(r, 8, 8)[0], kAtColumn32 + "（変換中断）");
  }
}

TEST_F(Pipeline, AFolderIsNoInput) {
  fs::create_directory(dir_ / "memo");
  AppRun r = run_keys("", {"-g", "memo"});
  // 255 sets a file that cannot be opened apart from the 3 of a run that lacks keys.
  EXPECT_EQ(r.status, 255) << r.err;
  EXPECT_EQ(r.out, "");
  // Standard error holds the message alone, without the codes of kFkeyLineCodes that a converting
  // run writes there.
  EXPECT_EQ(r.err,
            sjis("\n入力用ファイル（" + (dir_ / "memo").string() + "）をオープンできません。\n"));
  EXPECT_FALSE(exists("memo.$$$"));
}

TEST_F(Pipeline, TheMainScreen) {
  write("memo.txt", "watashi\n");
  AppRun r = run_keys("", {"-g", "memo.txt"});
  // The indexes below need all 25 rows, so a short screen ends the test here. Row n of the screen
  // is screen[n - 1].
  ASSERT_EQ(r.screen.size(), 25u) << r.err;
  const std::string input = (dir_ / "memo.txt").string();
  const std::string output = (dir_ / "memo.$$$").string();
  auto bar = [](const char* left, const std::string& name) {
    // Frame top: corner, the title from column 3, rules, " name " ending at column 78.
    std::string s = std::string("┌─") + left;
    // The corner and one rule take columns 1 and 2 and the title 3 to 8, so the count starts at 9,
    // the next column to fill.
    int columns = 3 + 6;  // the columns up to the end of the title
    // Bytes serve as columns here, so the path must be ASCII. A name of 20 bytes gives 57: rules
    // fill columns 9 to 56, a blank stands at 57, the name at 58 to 77, and " ─┐" ends the row at
    // column 80.
    int name_start = 77 - static_cast<int>(name.size());
    for (; columns < name_start; ++columns) s += "─";
    return s + " " + name + " ─┐";
  };
  auto rule = [](const char* left) {
    std::string s = std::string("┌─") + left;
    // Columns 9 to 79 are rules and the corner takes column 80, the same width as a bar with a
    // name.
    for (int c = 9; c <= 79; ++c) s += "─";
    return s + "┐";
  };
  // Version and credit are spelled out here, so a change of either must be made in this row too.
  EXPECT_EQ(r.screen[0],
            "  ROZU.EXE ver.1.21 ― ATOK8 による ANK テキスト変換       ROZU for Linux  2026");
  EXPECT_EQ(r.screen[1], bar(" 入力 ", input));
  EXPECT_EQ(r.screen[5], rule(" 変換 "));
  EXPECT_EQ(r.screen[10], bar(" 出力 ", output));
  for (int row : {5, 10, 21}) {
    EXPECT_EQ(r.screen[static_cast<size_t>(row - 1)].rfind("└─", 0), 0u) << row;
  }
  // shut_down clears the guide frame and the input method's guide line.
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(r.screen[static_cast<size_t>(row - 1)], "");

  // A long name is shown by its tail after "...", clear of the frame title.
  const std::string deep = std::string(60, 'd');
  fs::create_directory(dir_ / deep);
  write(deep + "/memo.txt", "watashi\n");
  AppRun long_name = run_keys("", {"-g", deep + "/memo.txt"});
  ASSERT_EQ(long_name.screen.size(), 25u) << long_name.err;
  const std::string full = (dir_ / deep / "memo.txt").string();
  // 68 is the longest name that fits between title and corner; a shorter path would be shown whole
  // and would not test the cut.
  ASSERT_GT(full.size(), 68u);
  // "..." and the last 65 bytes make up the 68 columns, so no rule is left between title and name.
  EXPECT_EQ(long_name.screen[1],
            "┌─ 入力 " + std::string(" ...") + full.substr(full.size() - 65) + " ─┐");

  // With -o- no name on the output frame.
  AppRun quiet = run_keys("", {"-g", "-o-", "memo.txt"});
  ASSERT_EQ(quiet.screen.size(), 25u);
  EXPECT_EQ(quiet.screen[10], rule(" 出力 "));
}

TEST_F(Pipeline, WhileWaitingForKeys) {
  write("memo.txt", "watashi\n");
  // The manual guide text while a dialogue waits.
  AppRun manual = run_keys("", {"memo.txt"});
  // Status 3 means that the program asked for a key when none was left. The screen stays as it was
  // at that moment, which lets the test see a waiting dialogue.
  EXPECT_EQ(manual.status, 3);
  EXPECT_EQ(area(manual, 23, 23)[0],
            "全確全消後.. [RET]次行 [ESC]中断 [INS]挿入 [DEL]SKIP [CLR]再変換 [HELP]編集");
  EXPECT_EQ(area(manual, 3, 3)[0], "watashi");

  // The frame title during insert typing.
  fs::remove(dir_ / "memo.$$$");
  // RETURN commits the text and INS opens the typing; then the keys run out with the insert title
  // still on the frame.
  AppRun insert = run_keys("{RET}{INS}", {"memo.txt"});
  EXPECT_EQ(insert.status, 3);
  EXPECT_EQ(insert.screen.at(5).rfind("┌─ 挿入 ─", 0), 0u) << insert.screen.at(5);

  // The guide text is chosen at the start: -g's stays when a directive line turns -g off.
  write("memo.txt", "watashi\n.rozu -g-\ngakusei\n");
  fs::remove(dir_ / "memo.$$$");
  AppRun batch =
      run({"--batch", "--dict=dict.txt", "--learn=.learn", "--screen=.screen", "-g", "memo.txt"});
  EXPECT_EQ(batch.status, 3);
  EXPECT_EQ(batch.err,
            "rozu: --batch gives no keys, but the program waited for a key stroke "
            "(BIOS key read)\n");
  EXPECT_EQ(area(batch, 23, 23)[0], "自動確定変換処理中   [SHIFT]:処理中断");
  // What was finished is in the file.
  EXPECT_EQ(read("memo.$$$"), sjis("私"));
}

}  // namespace
}  // namespace rozu::testing
