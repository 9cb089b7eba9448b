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

TEST_F(RozuApp, BadHostOptionsEndWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--bogus", "memo.txt"}, "rozu: unknown host option --bogus (rozu --help lists them)\n"},
      {{"--encoding=latin-1"}, "rozu: --encoding takes shift_jis or utf-8, not \"latin-1\"\n"},
      {{"--keys=missing.txt"}, "rozu: cannot read the key script missing.txt: "},
      {{"--keys=bad.txt"}, "rozu: bad.txt: line 2, column 3: unknown key {FOO}\n"},
  };
  write("bad.txt", "abc\nde{FOO}\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult run = rozu(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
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
