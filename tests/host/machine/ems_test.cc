/*
 * Drives the EMS driver the way a program would: registers are loaded, INT 67h is raised on an
 * emulated Machine, and the result is read back from the registers or from the page frame. The
 * fixture installs the driver and creates one handle, and its helpers build the word lists the
 * calls read from the data segment. Some tests also reach logical pages directly through read_page
 * and write_page, so the frame and the page store can be checked against each other.
 */
#include "tests/host/machine/ems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/machine/layout.h"
#include "host/machine/machine.h"

namespace rozu::host {
namespace {

class EmsTest : public ::testing::Test {
 protected:
  // Six pages make logical pages 0 to 5 valid and 6 the first bad one, which the mapping test
  // relies on.
  EmsTest() : ems_(m_) { handle_ = ems_.create_named_handle("ATOK8A", 6); }

  // One offset serves both directions: it is loaded into SI and DI, with DS and ES on the same
  // segment, so it is the source of 4E01h, 5000h and 5401h and the destination of 4E00h.
  Regs call(uint16_t ax, uint16_t dx = 0, uint16_t cx = 0, uint16_t si = 0) {
    Regs r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    r.si = si;
    r.di = si;
    r.ds = m_.data_segment();
    r.es = m_.data_segment();
    m_.interrupt(0x67, r);
    return r;
  }
  // Maps (logical, physical) pairs of the handle.
  uint8_t map(std::vector<std::pair<uint16_t, uint16_t>> pairs) {
    // Each pair takes four bytes, logical word first: the second pair has its logical page at
    // 0x0104 and its physical page at 0x0106.
    uint16_t at = kList;
    for (auto [logical, physical] : pairs) {
      m_.poke_word(m_.data_segment(), at, logical);
      m_.poke_word(m_.data_segment(), static_cast<uint16_t>(at + 2), physical);
      at = static_cast<uint16_t>(at + 4);
    }
    return call(0x5000, handle_, static_cast<uint16_t>(pairs.size()), kList).ah();
  }
  std::string frame(uint16_t offset, size_t n) {
    std::string s(n, '\0');
    m_.read_block(layout::kEmsPageFrame, offset, s.data(), n);
    return s;
  }

  static constexpr uint16_t kList = 0x0100;
  static constexpr uint16_t kSave = 0x0200;
  // Must stay declared before ems_, which takes it in its constructor and removes its service from
  // it when destroyed.
  Machine m_;
  EmsStandIn ems_;
  uint16_t handle_ = 0;
};

TEST_F(EmsTest, DriverIsVisible) {
  Regs r;
  // DOS function 35h returns the vector of the interrupt in AL, here 67h, in ES:BX.
  r.ax = 0x3567;
  m_.interrupt(0x21, r);
  EXPECT_EQ(r.es, layout::kEmsDriverSegment);
  char name[8];
  m_.read_block(r.es, 10, name, 8);
  EXPECT_EQ(std::string(name, 8), "EMMXXXX0");
  EXPECT_EQ(call(0x4000).ah(), 0);
  Regs frame = call(0x4100);
  EXPECT_EQ(frame.ah(), 0);
  EXPECT_EQ(frame.bx, layout::kEmsPageFrame);
}

TEST_F(EmsTest, FindsNamedHandles) {
  const char name[8] = {'A', 'T', 'O', 'K', '8', 'A', 0, 0};
  m_.write_block(m_.data_segment(), kList, name, 8);
  Regs r = call(0x5401, 0, 0, kList);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_EQ(r.dx, handle_);
  // Offset 6 is a padding zero, so this shows that the padding takes part in the comparison.
  m_.poke(m_.data_segment(), kList + 6, 'X');
  EXPECT_EQ(call(0x5401, 0, 0, kList).ah(), EmsStandIn::kErrorNameNotFound);
}

TEST_F(EmsTest, MappingBehavesLikeMemory) {
  ems_.write_page(handle_, 1, 40, "ATOK7-01B", 9);
  ASSERT_EQ(map({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), 0);
  EXPECT_EQ(frame(0x4000 + 40, 9), "ATOK7-01B");
  m_.write_block(layout::kEmsPageFrame, 0x4000 + 50, "BJE", 3);  // the program writes the frame
  auto seen = ems_.read_page(handle_, 1, 50, 3);
  EXPECT_EQ(std::string(seen.begin(), seen.end()), "BJE");
  // Page 1 leaves the frame here, so "BJE" has to be kept in its store to reappear at physical
  // page 3, offset 0xC000.
  ASSERT_EQ(map({{5, 1}}), 0);  // another page in its place
  EXPECT_EQ(frame(0x4000 + 40, 9), std::string(9, '\0'));
  ASSERT_EQ(map({{1, 3}}), 0);  // and the first one back elsewhere
  EXPECT_EQ(frame(0xC000 + 50, 3), "BJE");
  EXPECT_EQ(map({{6, 0}}), EmsStandIn::kErrorBadLogicalPage);
  EXPECT_EQ(map({{0, 4}}), EmsStandIn::kErrorBadPhysicalPage);
}

TEST_F(EmsTest, SaveAndRestoreThePageMap) {
  m_.write_block(layout::kEmsPageFrame, 0, "before", 6);  // what the frame showed unmapped
  Regs size = call(0x4E03);
  ASSERT_EQ(size.ah(), 0);
  ASSERT_GT(size.al(), 0);
  // Saved while nothing is mapped, so the restore below has to bring back the unmapped contents,
  // "before".
  ASSERT_EQ(call(0x4E00, 0, 0, kSave).ah(), 0);
  ems_.write_page(handle_, 0, 0, "mapped", 6);
  ASSERT_EQ(map({{0, 0}}), 0);
  EXPECT_EQ(frame(0, 6), "mapped");
  ASSERT_EQ(call(0x4E01, 0, 0, kSave).ah(), 0);
  EXPECT_EQ(frame(0, 6), "before");
  ASSERT_EQ(map({{0, 0}}), 0);
  EXPECT_EQ(frame(0, 6), "mapped");
}

TEST_F(EmsTest, ChosenFunctionsFail) {
  struct Case {
    const char* name;
    EmsStandIn::Function function;
    uint16_t ax;
  };
  const std::vector<Case> cases = {
      {"status", EmsStandIn::Function::kStatus, 0x4000},
      {"page frame", EmsStandIn::Function::kPageFrame, 0x4100},
      {"save", EmsStandIn::Function::kSaveMap, 0x4E00},
      {"restore", EmsStandIn::Function::kRestoreMap, 0x4E01},
      {"save size", EmsStandIn::Function::kSaveSize, 0x4E03},
      {"map", EmsStandIn::Function::kMapPages, 0x5000},
  };
  // Order matters: the save case ends with a successful 4E00h, which leaves a valid map at kSave
  // for the restore case to read. The map case passes a count of 0, so it succeeds without a list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ems_.fail(c.function);
    EXPECT_EQ(call(c.ax, handle_, 0, kSave).ah(), EmsStandIn::kErrorInternal);
    ems_.fail(c.function, 0);
    EXPECT_EQ(call(c.ax, handle_, 0, kSave).ah(), 0);
  }
  EXPECT_EQ(call(0x4200).ah(), EmsStandIn::kErrorBadFunction);
  // The first status call was made to fail, yet it is recorded too.
  EXPECT_EQ(ems_.calls().front(), 0x4000);
}

TEST(Ems, ServiceLeavesWithTheStandIn) {
  Machine m;
  {
    EmsStandIn ems(m);
    EXPECT_TRUE(m.has_service(0x67));
  }
  EXPECT_FALSE(m.has_service(0x67));
}

}  // namespace
}  // namespace rozu::host
