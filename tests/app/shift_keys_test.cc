// SHIFT with a key through the whole program: a key script's {S-LEFT}, {S-RIGHT}, {S-XFER} and
// {S-HOME} (and the same keys under {SHIFT-DOWN}) reach the input method as the terminal's
// Shift+Left, Shift+Right, Shift+F12 and Shift+Home do, with the shift byte the dialogue reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run_fixture.h"

namespace rozu::testing {
namespace {

namespace fs = std::filesystem;

class ShiftKeys : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // わたし alone and わた: shortening the first clause of わたし|は|がくせい shows in the output.
    write("dict.txt", "わたし\t私\nわた\t綿\nがくせい\t学生\n");
    // A cache folder of the fixture's own, where nothing may appear: a run with a table
    // dictionary has no model to index.
    run_env_ = {"XDG_CACHE_HOME=" + (dir_ / ".cache").string()};
  }

  struct Case {
    const char* name;
    std::string keys;
    std::string output;  // UTF-8
    int status;
    std::string existing_output = {};  // an output file there before the run
  };

  // Each case on a fresh output file and without what an earlier case learnt.
  void check(const std::string& input, const std::vector<std::string>& args,
             const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      write("memo.txt", input);
      fs::remove(dir_ / "memo.$$$");
      if (!c.existing_output.empty()) write("memo.$$$", c.existing_output);
      fs::remove(dir_ / ".learn");
      std::vector<std::string> all = args;
      all.push_back("memo.txt");
      AppRun r = run_keys(c.keys, all);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(read("memo.$$$"), sjis(c.output));
    }
    EXPECT_FALSE(fs::exists(dir_ / ".cache" / "rozu"));
  }
};

TEST_F(ShiftKeys, ShiftLeftAndRightResizeTheFocusedClause) {
  check(
      "watashihagakusei\n", {},
      {
          {"as converted: わたし|は|がくせい", "{RET}{RET}", "私は学生\n", 0},
          {"LEFT and RIGHT only move the focus", "{LEFT}{RIGHT}{LEFT}{RET}{RET}", "私は学生\n", 0},
          {"S-LEFT: わた|しは|がくせい", "{S-LEFT}{RET}{RET}", "綿しは学生\n", 0},
          {"LEFT under SHIFT-DOWN is S-LEFT", "{SHIFT-DOWN}{LEFT}{SHIFT-UP}{RET}{RET}",
           "綿しは学生\n", 0},
          {"S-RIGHT: わたしは|がくせい", "{S-RIGHT}{RET}{RET}", "わたしは学生\n", 0},
          {"S-RIGHT on the second clause: わたし|はが|くせい", "{RIGHT}{S-RIGHT}{RET}{RET}",
           "私はがくせい\n", 0},
          {"S-RIGHT then S-LEFT: back to わたし", "{S-RIGHT}{S-LEFT}{RET}{RET}", "私は学生\n", 0},
      });
}

TEST_F(ShiftKeys, ShiftXferTakesTheLastCommitBack) {
  check("watashi\n", {},
        {
            {"S-XFER reopens 私 as a conversion; SPACE takes the next candidate",
             "{RET}{S-XFER}{SPACE}{RET}{RET}", "わたし\n", 0},
            {"XFER under SHIFT-DOWN is S-XFER",
             "{RET}{SHIFT-DOWN}{XFER}{SHIFT-UP}{SPACE}{RET}{RET}", "わたし\n", 0},
            {"XFER with nothing composed does nothing", "{RET}{XFER}{SPACE}{RET}{RET}", "私\n", 0},
        });
}

TEST_F(ShiftKeys, ShiftHomeIsNotHome) {
  // HOME converts the line again, so one more RETURN leaves the script short; SHIFT+HOME/CLR is
  // a key of its own that a run does not use, and the second RETURN takes the line.
  check(
      "watashi\n", {},
      {
          {"HOME converts the line again", "{RET}{HOME}{RET}", "", 3},
          {"S-HOME does nothing", "{RET}{S-HOME}{RET}", "私\n", 0},
          {"HOME under SHIFT-DOWN is S-HOME", "{RET}{SHIFT-DOWN}{HOME}{SHIFT-UP}{RET}", "私\n", 0},
      });
}

TEST_F(ShiftKeys, AShiftedKeyBeforeAnAutomaticCommitRunIsNoShiftHeld) {
  // The capital O answers the existing-file prompt; the run's SHIFT checks come later.
  check("watashi\ngakusei\n", {"-g"},
        {
            {"O: overwrite, and the run goes to its end", "O", "私学生\n", 0, "old"},
            {"SHIFT held stops the run after its first line", "O{SHIFT-DOWN}", "私", 0, "old"},
        });
}

}  // namespace
}  // namespace rozu::testing
