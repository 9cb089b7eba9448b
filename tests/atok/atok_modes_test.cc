#include "src/atok/atok_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/atok/atok_test_support.h"

namespace rozu {
namespace {

using testing::AtokCall;
using testing::FakeAtok;
using testing::ProgramMachine;

// Kept as an int so that it matches no 16-bit value: 0xFFFF compares as 65535, not as -1.
constexpr int ANY = -1;

// An expected call: the code, the value on entry and, for code 0x10, the item in key_code.
struct Expected {
  uint16_t code;
  int value;
  int key_code = ANY;
};

// Compares only the calls from index `from` on. The length is checked first and a mismatch leaves
// the helper, so the loop never indexes past the log.
void expect_calls(const std::vector<AtokCall>& calls, size_t from,
                  const std::vector<Expected>& expected) {
  ASSERT_EQ(calls.size() - from, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    const AtokCall& c = calls[from + i];
    EXPECT_EQ(c.code, expected[i].code);
    if (expected[i].value != ANY) {
      EXPECT_EQ(c.value, expected[i].value);
    }
    if (expected[i].key_code != ANY) {
      EXPECT_EQ(c.key_code, expected[i].key_code);
    }
  }
}

// The 17 calls of one setup: six that read the old settings, with code 3 read both before and
// after the first code 1, then the changes between code 2 and the closing code 1. Only the values
// of codes 3, 4 and 6 follow the arguments; code 7 is set to 1 in every case.
std::vector<Expected> setup_calls(int input, int conversion, int learning) {
  return {{3, 0xFFFF}, {1, ANY},        {3, 0xFFFF},     {4, 0xFFFF}, {6, 0xFFFF}, {7, 0xFFFF},
          {2, ANY},    {0x10, 0, 0x23}, {0x10, 0, 0x29}, {0x480, 3},  {0x481, 1},  {0x484, 100},
          {3, input},  {4, conversion}, {6, learning},   {7, 1},      {1, ANY}};
}

class AtokModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    atok.settings = {{3, 2}, {4, 1}, {6, 0}, {7, 5}};
    ASSERT_EQ(find_atok8(), 0);
    opened = atok.calls.size();
  }
  // Declared before atok, whose initializer needs the machine; members are initialized in the
  // order of declaration.
  ProgramMachine pm;
  FakeAtok atok{pm.machine, 0x6F};
  size_t opened = 0;
};

TEST_F(AtokModesTest, SetupSavesSettingsThenSetsTheRunsModes) {
  struct Case {
    const char* name;
    int16_t input_mode, conversion_mode, learning;
  };
  const Case cases[] = {{"defaults", 1, 0, 1}, {"-k -t -n", 2, 1, 0}, {"-j", 1, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_options().input_mode = c.input_mode;
    run_options().conversion_mode = c.conversion_mode;
    run_options().learning = c.learning;
    size_t from = atok.calls.size();
    setup_atok_modes();
    expect_calls(atok.calls, from, setup_calls(c.input_mode, c.conversion_mode, c.learning));
    const SavedAtokModes& s = saved_atok_modes();
    EXPECT_EQ(s.entry_input_mode, 2);
    EXPECT_EQ(s.saved_input_mode, 2);
    EXPECT_EQ(s.saved_conversion_mode, 1);
    EXPECT_EQ(s.saved_learning, 0);
    EXPECT_EQ(s.saved_setting_7, 5);
  }
}

TEST_F(AtokModesTest, ReapplySetsTheFourSettingsBetweenCodes2And1) {
  // The options are still those ProgramMachine reset, which the first five settings calls below
  // show as 1, 0 and 1 for codes 3, 4 and 6.
  setup_atok_modes();
  size_t from = atok.calls.size();
  reapply_atok_modes();  // nothing changed: the calls are made all the same
  run_options().input_mode = 2;
  run_options().conversion_mode = 2;
  run_options().learning = 0;
  reapply_atok_modes();
  expect_calls(atok.calls, from,
               {{2, ANY},
                {3, 1},
                {4, 0},
                {6, 1},
                {7, 1},
                {1, ANY},
                {2, ANY},
                {3, 2},
                {4, 2},
                {6, 0},
                {7, 1},
                {1, ANY}});
}

TEST_F(AtokModesTest, RestoreGivesBackTheSavedSettings) {
  struct Case {
    const char* name;
    uint16_t entry_input_mode;
    bool closing_code_1;
  };
  const Case cases[] = {{"input mode 2 at entry", 2, true}, {"input mode 0 at entry", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to change before setup, which reads and saves it.
    atok.settings[3] = c.entry_input_mode;
    setup_atok_modes();
    size_t from = atok.calls.size();
    restore_atok_modes();
    std::vector<Expected> expected = {{2, ANY},        {0x481, 1},      {0x480, 0},
                                      {0x10, 1, 0x23}, {0x10, 1, 0x29}, {3, c.entry_input_mode},
                                      {4, 1},          {6, 0},          {7, 5}};
    // With input mode 2 at entry the list ends in code 1 and has ten calls; with 0 it ends at code
    // 7 and has nine.
    if (c.closing_code_1) expected.push_back({1, ANY});
    expect_calls(atok.calls, from, expected);
  }
}

TEST_F(AtokModesTest, CallsUseTheParameterBlock) {
  setup_atok_modes();
  // Starts behind the opening call, which passes the context block and a DX of 0 instead.
  for (size_t i = opened; i < atok.regs.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(atok.regs[i].bx, atok_params_offset());
    EXPECT_EQ(atok.regs[i].dx, atok.context_word);
  }
}

}  // namespace
}  // namespace rozu
