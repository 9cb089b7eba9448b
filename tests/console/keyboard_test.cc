/*
 * Checks the beeps, key reads, shift state, console reads and key settings by preparing input on
 * the test machine and looking at the results and the logged calls. Input comes by separate ways:
 * the machine's keyboard queue feeds read_key(), while console_bytes_ feeds the INT 21h reads.
 */
#include "src/console/keyboard.h"

#include <gtest/gtest.h>

#include "src/console/bios.h"
#include "tests/console/console_fixture.h"

namespace rozu {
namespace {

using KeyboardTest = ConsoleTest;

// Lengths of the buzzer-on and buzzer-off runs, in call order.
std::vector<int> buzzer_runs(const std::vector<int>& functions) {
  std::vector<int> runs;
  // No AH value is -1, so the first call opens a run and runs.back() has an element to count in.
  // The calls 0x17, 0x17, 0x18 give {2, 1}.
  int last = -1;
  for (int f : functions) {
    if (f != last) runs.push_back(0);
    ++runs.back();
    last = f;
  }
  return runs;
}

TEST_F(KeyboardTest, BeepPatterns) {
  beep_short();
  EXPECT_EQ(buzzer_runs(bios_functions()), (std::vector<int>{200, 1}));
  // Run lengths do not tell on from off, so the first call is checked as well.
  EXPECT_EQ(bios_functions().front(), 0x17);
  forget_calls();
  beep_double();
  EXPECT_EQ(buzzer_runs(bios_functions()), (std::vector<int>{150, 2000, 150, 1}));
  EXPECT_EQ(bios_functions().front(), 0x17);
  EXPECT_EQ(bios_functions().back(), 0x18);
}

TEST_F(KeyboardTest, ReadKeyWaitsAndEndsTheProgramWhenNoKeyWillCome) {
  m().keyboard().push({0x1C0D, 0x00});
  m().keyboard().push({0x2961, 0x01});
  EXPECT_EQ(read_key(), 0x1C0D);
  EXPECT_EQ(read_key(), 0x2961);
  try {
    read_key();
    // Reached if read_key() returns; without it the test would pass although nothing was thrown.
    FAIL() << "read_key returned without a key";
  } catch (const host::ProgramTerminated& end) {
    EXPECT_EQ(end.status, 3);
  }
}

TEST_F(KeyboardTest, FlushDropsTypedAheadKeys) {
  m().keyboard().push({0x1E61, 0});
  m().keyboard().push({0x1F62, 0});
  flush_key_buffer();
  EXPECT_EQ(bios_count(0x03), 1);
  m().keyboard().push({0x2063, 0});
  // A key left over from before the flush would come out first, as 0x1E61.
  EXPECT_EQ(read_key(), 0x2063);
}

TEST_F(KeyboardTest, ShiftState) {
  m().poke(0x0000, 0x053A, 0x11);
  EXPECT_EQ(read_shift_state(), 0x11);
  m().poke(0x0000, 0x053A, 0xF0);
  EXPECT_EQ(read_shift_state(), 0xF0);
}

TEST_F(KeyboardTest, ConsoleReadsGiveTheLowByte) {
  // The high bytes must not reach the caller: 0x0600 reads as 0, and 0x06FF as 0xFF rather than as
  // a negative number.
  console_bytes_ = {0x0600, 0x06FF, 0x0741};
  EXPECT_EQ(poll_console_char(), 0);
  EXPECT_EQ(poll_console_char(), 0xFF);
  EXPECT_EQ(wait_console_char(), 0x41);
  ASSERT_EQ(int21_.size(), 3u);
  EXPECT_EQ(int21_[0].ah(), 0x06);
  EXPECT_EQ(int21_[0].dl(), 0xFF);
  EXPECT_EQ(int21_[2].ah(), 0x07);
}

TEST_F(KeyboardTest, KeySettingsPassTheKeyAndADataSegmentBuffer) {
  std::vector<host::Regs> calls;
  m().set_service(0xDC, [&](host::Machine&, host::Regs& r) { calls.push_back(r); });
  uint16_t buffer = m().near_alloc(16);
  read_key_setting(21, buffer);
  write_key_setting(51, buffer);
  // Stops the test here if a call is missing, since both entries are indexed below.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].cl(), 0x0C);
  EXPECT_EQ(calls[1].cl(), 0x0D);
  EXPECT_EQ(calls[0].ax, 21);
  EXPECT_EQ(calls[1].ax, 51);
  for (const host::Regs& r : calls) {
    // near_alloc() gives an offset in the data segment, so DS:DX together point at the buffer.
    EXPECT_EQ(r.ds, m().data_segment());
    EXPECT_EQ(r.dx, buffer);
  }
}

}  // namespace
}  // namespace rozu
