/*
 * Drives Machine directly: memory is checked as the constructor leaves it, and interrupts and far
 * calls are made with a Regs block that carries arguments in and results out. A program's end and
 * a spent step budget leave the call as exceptions. Tests build their own machines, so nothing
 * carries over between them.
 */
#include "host/machine/machine.h"

#include <gtest/gtest.h>

#include "host/machine/layout.h"

namespace rozu::host {
namespace {

TEST(Machine, BootContents) {
  Machine m;
  EXPECT_EQ(m.peek(0x0000, 0x053C) & 0x80, 0x80);
  EXPECT_EQ(m.peek(0x0060, 0x0111), 1);
  EXPECT_EQ(m.peek(0x0060, 0x0112), 23);
  EXPECT_EQ(m.peek(0x0060, 0x0113), 1);
  EXPECT_EQ(m.peek_word(layout::kTextChars, 0), 0x0020);
}

TEST(Machine, VectorReadThroughInt21) {
  Machine m;
  m.set_vector(0x6F, 0x1234, 0x0010);
  Regs r;
  // AH=35h asks DOS for the vector numbered in AL, here 6Fh, and the answer comes back in ES:BX.
  r.ax = 0x356F;
  m.interrupt(0x21, r);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x0010);
}

TEST(Machine, FarCallsReachTheirHandler) {
  Machine m;
  int calls = 0;
  m.set_far_handler(0x0800, 0x0020, [&](Machine&, Regs& r) {
    ++calls;
    r.ax = 7;
  });
  Regs r;
  m.far_call(0x0800, 0x0020, r);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.ax, 7);
}

TEST(Machine, TerminateUnwindsWithTheStatus) {
  Machine m;
  Regs r;
  // AL holds the status, read unsigned: FFh is 255, not -1.
  r.ax = 0x4CFF;
  try {
    m.interrupt(0x21, r);
    FAIL() << "terminate returned";
  } catch (const ProgramTerminated& end) {
    EXPECT_EQ(end.status, 255);
  }
}

TEST(Machine, StepLimitEndsTheRunAtTheStepPastIt) {
  MachineConfig config;
  config.step_limit = 3;
  Machine m(config);
  int calls = 0;
  m.set_service(0x60, [&calls](Machine&, Regs&) { ++calls; });
  m.set_far_handler(0x1000, 0x0020, [&calls](Machine&, Regs&) { ++calls; });
  Regs r;
  m.interrupt(0x60, r);
  m.far_call(0x1000, 0x0020, r);
  m.interrupt(0x61, r);  // unserved, still a step
  // The fourth step against a limit of 3; calls stays at 2, so the throw comes before the handler
  // runs.
  EXPECT_THROW(m.far_call(0x1000, 0x0020, r), StepLimitReached);
  EXPECT_EQ(calls, 2);
  Machine unlimited;
  for (int i = 0; i < 10; ++i) unlimited.interrupt(0x61, r);
}

TEST(Machine, NearHeapReusesFreedBlocks) {
  Machine m;
  uint16_t a = m.near_alloc(100);
  uint16_t b = m.near_alloc(100);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  m.near_free(a);
  EXPECT_EQ(m.near_alloc(50), a);
  // 0 is the answer when no block of that size can be had.
  EXPECT_EQ(m.near_alloc(0xF000), 0);
}

}  // namespace
}  // namespace rozu::host
