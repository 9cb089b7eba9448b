/*
 * Runs the whole program in-process, from argument list to exit status, to check what it does
 * before any text is converted. For each table row a fresh machine is built, the input method is
 * made resident or left out, and the exit status and both output streams are compared. The rows
 * also fix the order of the checks: residency comes first, then bad options, then the number of
 * input names.
 */
#include "src/driver/main.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/atok/atok_test_support.h"
#include "tests/driver/driver_test_support.h"

namespace rozu {
namespace {

using testing::Args;
using testing::error_line;
using testing::exit_status_of;
using testing::expected_usage;
using testing::FakeAtok;
using testing::ProgramMachine;
using testing::sjis;

// Gives an empty string when getcwd fails. The last row needs the directory because the program
// reports the full path of the file it could not open.
std::string cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? buf : "";
}

TEST(Main, StartUp) {
  struct Case {
    const char* name;
    bool atok_resident;
    std::vector<std::string> args;
    int status;
    std::string out, err;  // UTF-8, err after the usage screen when usage is set
    bool usage;
  };
  const std::string not_resident = "\nATOK8 が常駐していません。\n";
  const Case cases[] = {
      {"no ATOK8, no arguments", false, {}, 1, not_resident, "", false},
      {"no ATOK8", false, {"memo.txt"}, 1, not_resident, "", false},
      {"no ATOK8, bad option", false, {"-q"}, 1, not_resident, "", false},
      {"no arguments", true, {}, 0, "", "", true},
      {"two input names",
       true,
       {"a.txt", "b.txt"},
       1,
       "",
       error_line("入力ファイル名は一つしか指定できません。"),
       true},
      {"the same name twice",
       true,
       {"a.txt", "a.txt"},
       1,
       "",
       error_line("入力ファイル名は一つしか指定できません。"),
       true},
      {"no input name",
       true,
       {"-g"},
       1,
       "",
       error_line("入力ファイル名が指定されていません。"),
       true},
      {"bad option before the name count",
       true,
       {"-q", "a", "b"},
       1,
       "",
       error_line("-q というオプションは無効です。"),
       true},
      {"one input name goes on to open it",
       true,
       {"-g", "nodir/memo.txt"},
       255,
       "",
       sjis("\n入力用ファイル（" + cwd() + "/nodir/memo.txt）をオープンできません。\n"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramMachine pm;
    std::unique_ptr<FakeAtok> atok;
    if (c.atok_resident) atok = std::make_unique<FakeAtok>(pm.machine, 0x6F);
    std::vector<std::string> args = {"ROZU"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Args a(args);
    // Status 255 in the last row shows that the command line was accepted and the run got as far
    // as opening the file; refused command lines end with 1.
    int status = exit_status_of([&] { rozu::main(a.argc(), a.argv()); });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(pm.console.out[1], sjis(c.out));
    EXPECT_EQ(pm.console.out[2], (c.usage ? expected_usage() : "") + c.err);
    // The key-code table is built before anything else.
    EXPECT_EQ(key_code_table()[0x20], 0x3420);
  }
}

}  // namespace
}  // namespace rozu
