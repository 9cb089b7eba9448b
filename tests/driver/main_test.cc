/*
 * Runs the program through rozu::main on a simulated machine and checks its exit status and what
 * it wrote. A table covers start-ups that end before any conversion, with or without a fake ATOK8
 * at vector 0x6F. The second test lets both files open and then closes the input handle from a
 * front's tick, so that the failure comes while reading. In both, main must end by termination,
 * which exit_status_of turns into a number.
 */
#include "src/driver/main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/machine/dos_streams.h"
#include "host/script/screen_dump.h"
#include "tests/atok/atok_test_support.h"
#include "tests/driver/driver_test_support.h"
#include "tests/host/machine/fake_front.h"

namespace rozu {
namespace {

using testing::Args;
using testing::error_line;
using testing::exit_status_of;
using testing::expected_usage;
using testing::FakeAtok;
using testing::ProgramMachine;
using testing::sjis;

// The open error names the file by its full path, so the text expected for nodir/memo.txt contains
// this directory. When getcwd fails the result is empty.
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
  // The rows also fix the order of the checks: a missing ATOK8 is reported even when the option is
  // bad, and for -q a b the bad option is reported, not the second name.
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
    // A main that returned instead of ending would give -1000, which matches no row.
    int status = exit_status_of([&] { rozu::main(a.argc(), a.argv()); });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(pm.console.out[1], sjis(c.out));
    EXPECT_EQ(pm.console.out[2], (c.usage ? expected_usage() : "") + c.err);
    // The key-code table is built before anything else.
    EXPECT_EQ(key_code_table()[0x20], 0x3420);
  }
}

// Takes the input's handle away once the output file is open, so that the first read of the
// input fails.
class FailingInputFront : public host::FakeFront {
 public:
  FailingInputFront(int input_handle, std::string output) : input_(input_handle), output_(output) {}
  void tick(host::Machine& machine) override {
    // Waits until the output is the latest file opened, then closes the input once; done_ keeps
    // later ticks from closing that handle number again.
    if (!done_ && machine.streams().last_opened() == output_) {
      done_ = true;
      machine.handle_close(input_);
    }
  }

 private:
  int input_;
  std::string output_;
  bool done_ = false;
};

TEST(Main, AReadErrorEndsWithStatus254AndSaysSoOnTheScreen) {
  // mkdtemp writes the unique name over the XXXXXX in place, so the two paths are built only
  // afterwards.
  std::string dir = ::testing::TempDir() + "read_error_XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string input = dir + "/in.txt";
  const std::string output = dir + "/out.txt";
  std::ofstream(input) << "watashi\n";
  ProgramMachine pm;
  FakeAtok atok(pm.machine, 0x6F);
  // The handles 0 to 2 are the standard streams: the input is the first file opened.
  FailingInputFront front(3, output);
  pm.machine.set_front(&front);
  Args a({"ROZU", "-g", "-o=" + output, input});
  EXPECT_EQ(exit_status_of([&] { rozu::main(a.argc(), a.argv()); }), 254);
  pm.machine.set_front(nullptr);
  // (The input area wraps the message after "発生しま".)
  EXPECT_NE(host::screen_dump(pm.machine)
                .find("│ 入力用ファイル（" + input + "）読み込み中にエラーが発生しま"),
            std::string::npos)
      << host::screen_dump(pm.machine);
  // The output was opened before the read failed, so it exists but holds nothing.
  std::ifstream written(output);
  std::stringstream text;
  text << written.rdbuf();
  EXPECT_TRUE(written.is_open());
  EXPECT_EQ(text.str(), "");
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace rozu
