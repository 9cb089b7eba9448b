// Learning through the whole program: what a run chose is saved at its exit and ranks first in
// the next run; a commit taken back takes back what it taught; -n learns and writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/run_fixture.h"

namespace rozu::testing {
namespace {

// At the line's conversion point the input method shows 私 (of 私, 渡し, わたし, ワタシ): SPACE
// chooses 渡し, RETURN commits it, RETURN goes on.
const std::string kChooseTheSecond = "{SPACE}{RET}{RET}";
const std::string kTakeTheFirst = "{RET}{RET}";

class LearningRun : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    write("dict.txt", "わたし\t私\t渡し\n");
    write("memo.txt", "watashi\n");
  }
  // One run over memo.txt with `keys` and `args`; what it wrote to memo.$$$, which is removed
  // again so that the next run writes a new one.
  std::string convert(const std::string& keys, std::vector<std::string> args = {}) {
    args.insert(args.begin(), "--encoding=utf-8");
    args.push_back("memo.txt");
    AppRun r = run_keys(keys, args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string output = read("memo.$$$");
    std::filesystem::remove(dir_ / "memo.$$$");
    return output;
  }
};

TEST_F(LearningRun, AChoiceIsSavedAtExitAndRanksFirstInTheNextRun) {
  EXPECT_EQ(convert(kTakeTheFirst), "私\n");
  EXPECT_FALSE(exists(".learn")) << "a first candidate is not learnt";
  EXPECT_EQ(convert(kChooseTheSecond), "渡し\n");
  EXPECT_EQ(read(".learn"), "# rozu learning 1\nわたし\t渡し\n");
  // The next run, a new process, offers 渡し first.
  EXPECT_EQ(convert(kTakeTheFirst), "渡し\n");
  // So does a run under automatic commit, which takes every first candidate.
  EXPECT_EQ(convert("", {"-g"}), "渡し\n");
}

TEST_F(LearningRun, ACommitTakenBackTakesBackWhatItTaught) {
  // 渡し is chosen and committed, SHIFT+XFER reopens it, and the choice made then is learnt.
  struct Case {
    const char* name;
    const char* keys;
    const char* output;
    const char* learnt;  // nullptr: no learning file
  };
  const Case cases[] = {
      {"the first candidate chosen again", "{SPACE}{RET}{S-XFER}{UP}{RET}{RET}", "私\n", nullptr},
      {"another chosen", "{SPACE}{RET}{S-XFER}{SPACE}{RET}{RET}", "わたし\n",
       "# rozu learning 1\nわたし\tわたし\n"},
      {"the same chosen again", "{SPACE}{RET}{S-XFER}{RET}{RET}", "渡し\n",
       "# rozu learning 1\nわたし\t渡し\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / ".learn");
    EXPECT_EQ(convert(c.keys), c.output);
    if (c.learnt == nullptr) {
      EXPECT_FALSE(exists(".learn")) << read(".learn");
    } else {
      EXPECT_EQ(read(".learn"), c.learnt);
    }
  }
  // What was learnt before the commit is what stays.
  write(".learn", "# rozu learning 1\nわたし\tワタシ\n");
  EXPECT_EQ(convert("{SPACE}{RET}{S-XFER}{UP}{RET}{RET}"), "ワタシ\n");
  EXPECT_EQ(read(".learn"), "# rozu learning 1\nわたし\tワタシ\n");
}

TEST_F(LearningRun, WithMinusNNothingIsLearntOrWritten) {
  EXPECT_EQ(convert(kChooseTheSecond, {"-n"}), "渡し\n");
  EXPECT_FALSE(exists(".learn"));
  EXPECT_EQ(convert(kTakeTheFirst, {"-n"}), "私\n");
  // What an earlier run learnt still ranks first, and the file stays as it is: choosing 私 (the
  // second now) would have put it first.
  write(".learn", "# rozu learning 1\nわたし\t渡し\n");
  EXPECT_EQ(convert(kChooseTheSecond, {"-n"}), "私\n");
  EXPECT_EQ(read(".learn"), "# rozu learning 1\nわたし\t渡し\n");
}

}  // namespace
}  // namespace rozu::testing
