#include "src/atok/atok_interface.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/atok/atok_test_support.h"

namespace rozu {
namespace {

using testing::FakeAtok;
using testing::ProgramMachine;

TEST(FindAtok8, LooksBehindVector6FThen60) {
  struct Case {
    const char* name;
    bool at_6f;
    bool at_60;
    bool decoy_at_6f;  // vector 0x6F points at something that is no ATOK8
    int result;
    uint16_t segment;  // of the entry found
  };
  const Case cases[] = {
      {"behind 0x6F", true, false, false, 0, 0x0800},
      {"behind 0x60", false, true, false, 0, 0x0900},
      {"behind both: 0x6F wins", true, true, false, 0, 0x0800},
      {"0x6F elsewhere, ATOK8 behind 0x60", false, true, true, 0, 0x0900},
      {"neither", false, false, false, -1, 0},
      {"0x6F elsewhere, nothing behind 0x60", false, false, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramMachine pm;
    // Held by pointer because a case may have neither, and because the handler a FakeAtok
    // registers captures its own address, so the object must not move.
    std::unique_ptr<FakeAtok> a6f, a60;
    if (c.at_6f) a6f = std::make_unique<FakeAtok>(pm.machine, 0x6F, 0x0800, 0x0100);
    if (c.at_60) a60 = std::make_unique<FakeAtok>(pm.machine, 0x60, 0x0900, 0x0200);
    if (c.decoy_at_6f) {
      pm.machine.set_vector(0x6F, 0x0A00, 0x0000);
      // Differs from "ATOK8" in the fifth character only, so a search that compared fewer would
      // stop at the decoy.
      pm.machine.write_block(0x0A00, 0x50, "ATOK7", 5);
    }
    EXPECT_EQ(find_atok8(), c.result);
    FakeAtok* found = c.segment == 0x0800 ? a6f.get() : c.segment == 0x0900 ? a60.get() : nullptr;
    if (found == nullptr) {
      if (a6f) {
        EXPECT_TRUE(a6f->calls.empty());
      }
      if (a60) {
        EXPECT_TRUE(a60->calls.empty());
      }
      continue;
    }
    EXPECT_EQ(atok_entry().segment, found->entry_segment());
    EXPECT_EQ(atok_entry().offset, found->entry_offset());
    // Opened with function 0x400, the context block and context word 0; the block's first
    // word is the context word from then on.
    ASSERT_EQ(found->calls.size(), 1u);
    EXPECT_EQ(found->calls[0].code, 0x400);
    EXPECT_EQ(found->regs[0].bx, atok_context_offset());
    EXPECT_EQ(found->regs[0].es, pm.machine.data_segment());
    EXPECT_EQ(found->regs[0].dx, 0);
    EXPECT_EQ(atok_context_word(), found->context_word);
    if (a6f && found != a6f.get()) {
      EXPECT_TRUE(a6f->calls.empty());
    }
  }
}

TEST(CallAtok8, PassesCodeBlockDataSegmentAndContextWord) {
  ProgramMachine pm;
  FakeAtok atok(pm.machine, 0x6F);
  atok.context_word = 0x1234;
  ASSERT_EQ(find_atok8(), 0);
  call_atok8(0x0484, atok_params_offset());
  ASSERT_EQ(atok.regs.size(), 2u);
  const host::Regs& r = atok.regs[1];
  EXPECT_EQ(r.ax, 0x0484);
  EXPECT_EQ(r.bx, atok_params_offset());
  EXPECT_EQ(r.es, pm.machine.data_segment());
  EXPECT_EQ(r.dx, 0x1234);
  // The blocks live in the data segment, the context block behind the 64-byte parameter block.
  EXPECT_EQ(atok_context_offset(), atok_params_offset() + 64);
}

TEST(SendKey, PutsKeyAndShiftInTheBlockAndGivesTheStatus) {
  ProgramMachine pm;
  FakeAtok atok(pm.machine, 0x6F);
  ASSERT_EQ(find_atok8(), 0);
  atok.key_status = ATOK_COMMITTED;
  atok.key_passed_back = 0x3420;
  EXPECT_EQ(send_key(0x1D61, 0x01), ATOK_COMMITTED);
  ASSERT_EQ(atok.calls.size(), 2u);
  EXPECT_EQ(atok.calls[1].code, 0x150);
  EXPECT_EQ(atok.calls[1].key_code, 0x1D61);
  EXPECT_EQ(atok.calls[1].key_extra, 0x01);
  EXPECT_EQ(returned_key(), 0x3420);
}

TEST(AtokParams, FieldsAreLittleEndianWordsAndFarPointersOffsetFirst) {
  ProgramMachine pm;
  uint16_t ds = pm.machine.data_segment();
  uint16_t at = atok_params_offset();
  for (uint16_t i = 0; i < 64; ++i)
    EXPECT_EQ(pm.machine.peek(ds, static_cast<uint16_t>(at + i)), 0);
  set_atok_word(AtokParams::composition_length, 0x0102);
  EXPECT_EQ(pm.machine.peek(ds, static_cast<uint16_t>(at + 36)), 0x02);
  EXPECT_EQ(pm.machine.peek(ds, static_cast<uint16_t>(at + 37)), 0x01);
  // Written straight into the bytes, so the read is checked against a fixed layout and not against
  // a matching accessor: the word at 48 is the offset, the one at 50 the segment, giving
  // 0800:0040.
  pm.machine.poke_word(ds, static_cast<uint16_t>(at + 48), 0x0040);
  pm.machine.poke_word(ds, static_cast<uint16_t>(at + 50), 0x0800);
  FarPointer guide = atok_far_pointer(AtokParams::guide_text);
  EXPECT_EQ(guide.offset, 0x0040);
  EXPECT_EQ(guide.segment, 0x0800);
  EXPECT_EQ(atok_word(AtokParams::status_flags), 0);
}

}  // namespace
}  // namespace rozu
