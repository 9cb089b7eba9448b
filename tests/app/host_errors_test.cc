// The host's own errors at start: when the input method cannot become resident (a --dict table
// that cannot be read, an engine that cannot load) the host says why on standard error and the
// program runs without it, saying so in its own words and ending with its status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/conversion/converter.h"
#include "tests/app/app_run.h"

namespace rozu::app_test {
namespace {

// "\nATOK8 が常駐していません。\n" in Shift_JIS, as the program writes it.
const std::string kNotResident =
    "\nATOK8 \x82\xAA\x8F\xED\x92\x93\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";

class HostErrors : public AppRun {};

TEST_F(HostErrors, ADictionaryThatCannotBeReadIsRefusedBeforeTheProgramStarts) {
  struct Case {
    const char* dict;
    std::string reason;
  };
  fs::create_directory(dir_ / "folder");
  write("sjis.txt", "\x82\xED\x82\xBD\t\x8E\x84\n");
  const Case cases[] = {
      {"missing.txt", "cannot read the dictionary missing.txt: No such file or directory"},
      {"folder", "cannot read the dictionary folder: Is a directory"},
      {"sjis.txt", "sjis.txt:1: not UTF-8"},
  };
  write("memo.txt", "watashi\n");
  write("keys.txt", "{RET}{RET}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    RunResult run = rozu({std::string("--dict=") + c.dict, "--keys=keys.txt", "memo.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rozu: " + c.reason + "\n");
    EXPECT_EQ(run.out, "");  // nothing of the program
    EXPECT_FALSE(fs::exists(dir_ / "memo.$$$"));
  }
}

TEST_F(HostErrors, AnEngineThatCannotLoadLeavesTheInputMethodOut) {
  // The entry as the benchmarks call it, with an engine that fails as a missing model would.
  write("keys.txt", "");
  std::vector<std::string> words = {"rozu", "--keys=" + (dir_ / "keys.txt").string()};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  auto no_engine = [](std::string* why) -> std::unique_ptr<host::Converter> {
    *why = "cannot load the language model in /nowhere: missing";
    return nullptr;
  };
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int status = host::run_entry(static_cast<int>(words.size()), argv.data(), no_engine);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err,
            "rozu: the input method is not resident: cannot load the language model in /nowhere: "
            "missing\n");
  EXPECT_EQ(out, kNotResident);
}

}  // namespace
}  // namespace rozu::app_test
