// End-to-end runs of the rozu binary in a temporary folder, without a controlling terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_run.h"

namespace {

namespace fs = std::filesystem;
using rozu::app_test::read_file;
using rozu::app_test::RunResult;

class RozuApp : public rozu::app_test::AppRun {};

TEST_F(RozuApp, HelpListsTheHostOptions) {
  RunResult run = rozu({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: rozu [host options] [--] [program arguments]\n", 0), 0u);
  for (const char* option : {"--keys=FILE", "--screen=FILE", "--batch", "--no-ime"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(run.err, "");
}

TEST_F(RozuApp, Version) {
  RunResult run = rozu({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("rozu 1.21\n", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(RozuApp, BadHostOptionsEndTheRunBeforeTheProgramStarts) {
  struct Case {
    std::vector<std::string> args;
    int status;  // 2: a host option the host refuses; 1: a key script it cannot use
    const char* message;
  };
  const Case cases[] = {
      {{"--bogus", "memo.txt"},
       2,
       "rozu: unknown option --bogus (rozu --help lists the options)\n"},
      {{"-g", "memo.txt", "--bogus"},
       2,
       "rozu: unknown option --bogus (rozu --help lists the options)\n"},
      {{"--encoding=latin-1"}, 2, "rozu: --encoding takes shift_jis or utf-8, not \"latin-1\"\n"},
      {{"--keys=missing.txt"}, 1, "rozu: cannot read the key script missing.txt: "},
      {{"--keys=bad.txt"}, 1, "rozu: bad.txt: line 2, column 3: unknown key {FOO}\n"},
  };
  write("bad.txt", "abc\nde{FOO}\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult run = rozu(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    if (c.status == 2) {
      EXPECT_EQ(run.err, c.message);  // the host's line alone, no usage
    }
    EXPECT_EQ(run.out, "");
  }
}

// The command lines a user writes, in every order: the host options before, between and after the
// program's arguments, and a lone "--" that hands the rest to the program.
TEST_F(RozuApp, HostOptionsStandAnywhereOnTheCommandLine) {
  write("memo.txt", "watashi\n");
  write("dict.txt", "わたし\t私\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string output;  // memo.$$$ afterwards; it held "前\n"
    std::string err;     // a part of standard error; empty: nothing is written there
  };
  const Case cases[] = {
      {{"-g", "memo.txt", "--batch", "--existing=overwrite", "--dict=dict.txt"}, 0, "私\n", ""},
      {{"--dict=dict.txt", "-g", "--existing=append", "memo.txt", "--batch", "-r"},
       0,
       "前\n私\n",
       ""},
      // After "--" a host option is the program's argument, and the program refuses it.
      {{"--batch", "--dict=dict.txt", "-g", "memo.txt", "--", "--existing=overwrite"},
       1,
       "前\n",
       "--existing=overwrite というオプションは無効です。"},
      {{"-g", "memo.txt", "--batch", "--existing=overwrite", "--dict=dict.txt", "--bogus"},
       2,
       "前\n",
       "rozu: unknown option --bogus (rozu --help lists the options)\n"},
  };
  for (const Case& c : cases) {
    std::string line = "rozu";
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    write("memo.$$$", "前\n");
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {ROZU_BINARY, "--learn=learning"});
    RunResult run = rozu::app_test::run_in(dir_, args, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(read("memo.$$$"), c.output);
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
}

TEST_F(RozuApp, WithoutATerminalOrKeysTheHostSaysSoAndEndsWithStatusOne) {
  write("memo.txt", "watashi\n");
  RunResult run = rozu({"--no-ime", "memo.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("rozu: ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.back(), '\n');
  EXPECT_FALSE(fs::exists(dir_ / "memo.$$$"));
}

TEST_F(RozuApp, WithoutTheInputMethodTheProgramSaysItIsNotResident) {
  write("memo.txt", "watashi\n");
  write("keys.txt", "");
  RunResult run = rozu({"--no-ime", "--keys=keys.txt", "memo.txt"});
  EXPECT_EQ(run.status, 1);
  // "\nATOK8 が常駐していません。\n" in Shift_JIS, on standard output.
  EXPECT_EQ(run.out,
            "\nATOK8 \x82\xAA\x8F\xED\x92\x93\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
            "B\n");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(dir_ / "memo.$$$"));
}

TEST_F(RozuApp, TheScreenIsWrittenAtExit) {
  write("keys.txt", "");
  RunResult run = rozu({"--no-ime", "--keys=keys.txt", "--screen=screen.txt"});
  ASSERT_TRUE(fs::exists(dir_ / "screen.txt")) << run.err;
  std::string screen = read_file(dir_ / "screen.txt");
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
  EXPECT_EQ(screen.back(), '\n');

  RunResult batch = rozu({"--no-ime", "--batch", "--screen=batch.txt"});
  EXPECT_TRUE(fs::exists(dir_ / "batch.txt")) << batch.err;
}

}  // namespace
