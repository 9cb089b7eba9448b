// The input method reads the document through the whole program: each conversion is decoded
// after the words committed before it in the run, a sentence ends only at a sentence-final mark,
// single-clause mode joins the best path, and in automatic mode a blank after a stop character
// keeps the clause that character converted. With the trigram engine, whose choices these are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run_fixture.h"

namespace rozu::testing {
namespace {

class DocumentContext : public AppTest {
 protected:
  // The UTF-8 output of an automatic-commit run over `source` with the program's `options`.
  std::string convert(const std::string& source, const std::vector<std::string>& options) {
    write("in.txt", source);
    std::filesystem::remove(dir_ / "out.txt");
    std::vector<std::string> args = {"--batch", "--encoding=utf-8", "--learn=.learn",
                                     "--engine=trigram", "-g"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o=out.txt", "in.txt"});
    AppRun r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return read("out.txt");
  }
};

TEST_F(DocumentContext, WhatWasCommittedBeforeDecides) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* source;
    const char* output;
  };
  const Case cases[] = {
      // A piece at the start of a run, then the same piece after the first blank's conversion.
      {"at the start", {}, "toshimade\n", "十島で\n"},
      {"after the first blank", {}, "nakunatta toshimade\n", "亡くなった年まで\n"},
      {"after 点対称の", {}, "tenntaishouno ichi\n", "点対称の位置\n"},
      {"after the line before", {}, "tenntaishouno\nichi\n", "点対称の位置\n"},
      // The input method sees no empty line: the paragraph's end does not end the history.
      {"after a paragraph break", {"-r"}, "tenntaishouno\n\nichi\n", "点対称の\n\n位置\n"},
      // A sentence-final mark does: the next piece begins a sentence.
      {"after a sentence end", {}, "tenntaishouno.\nichi\n", "点対称の。一\n"},
      {"a short piece that does not end a sentence",
       {},
       "watashi ha gakusei desu.\n",
       "私は学生です。\n"},
      {"single-clause mode joins the best path",
       {"-t"},
       "watashi ha gakusei desu.\n",
       "私は学生です。\n"},
      {"automatic mode keeps a clause a stop character converted",
       {"-j"},
       "watashi ha gakusei desu. sore ha hon desu.\n",
       "私は学生です。それは本です。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert(c.source, c.options), c.output);
  }
}

TEST_F(DocumentContext, ATakenBackCommitLeavesTheHistory) {
  write("in.txt", "tenntaishouno ichi\n");
  // At the first blank: commit, take it back (SHIFT+XFER), back to the kana, drop them, take
  // the line on; at its end commit the rest and take the line.
  struct Case {
    const char* name;
    const char* keys;
    const char* output;
  };
  const Case cases[] = {
      {"kept", "{RET}{RET}{RET}{RET}", "点対称の位置\n"},
      {"taken back", "{RET}{S-XFER}{ESC}{ESC}{RET}{RET}{RET}", "一\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(".keys", c.keys);
    std::filesystem::remove(dir_ / "out.txt");
    AppRun r = run({"--keys=.keys", "--encoding=utf-8", "--learn=.learn", "--engine=trigram",
                    "-o=out.txt", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("out.txt"), c.output);
  }
}

}  // namespace
}  // namespace rozu::testing
