#include "src/atok/ems_patch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/machine/layout.h"
#include "tests/atok/atok_test_support.h"
#include "tests/host/machine/ems.h"

namespace rozu {
namespace {

using host::EmsStandIn;
using testing::ProgramMachine;

constexpr uint16_t FRAME = host::layout::kEmsPageFrame;
constexpr size_t FRAME_SIZE = 4 * EmsStandIn::kPageSize;
constexpr uint8_t FRAME_FILL = 0x5A;  // what the page frame shows before the patch

// A place in the handle's first 64 KB as (logical page, offset in the page).
struct Place {
  int page;
  size_t offset;
};
// With pages of 16 KB, offset 22922 is page 1, offset 6538 (22922 - 16384), and offset 40 is page
// 0, offset 40.
constexpr Place at(size_t offset) {
  return {static_cast<int>(offset / EmsStandIn::kPageSize), offset % EmsStandIn::kPageSize};
}

// The page is chosen by the first byte alone, so the range must not cross a page boundary. The
// offsets used here lie in pages 0 and 1, well clear of one.
std::string page_bytes(EmsStandIn& ems, uint16_t handle, size_t offset, size_t n) {
  Place p = at(offset);
  std::vector<uint8_t> bytes = ems.read_page(handle, p.page, p.offset, n);
  return {bytes.begin(), bytes.end()};
}

void put_page_bytes(EmsStandIn& ems, uint16_t handle, size_t offset, const std::string& bytes) {
  Place p = at(offset);
  ems.write_page(handle, p.page, p.offset, bytes.data(), bytes.size());
}

// Reads what the frame shows at this moment, which depends on the pages mapped in; two equal
// results around a run tell that the map was given back.
std::vector<uint8_t> frame_contents(host::Machine& m) {
  std::vector<uint8_t> bytes(FRAME_SIZE);
  for (size_t i = 0; i < 4; ++i) {
    m.read_block(FRAME, static_cast<uint16_t>(i * EmsStandIn::kPageSize),
                 bytes.data() + i * EmsStandIn::kPageSize, EmsStandIn::kPageSize);
  }
  return bytes;
}

// The fill differs from the zeros of untouched handle pages, so a page left mapped would show in
// the comparison.
void fill_frame(host::Machine& m) {
  std::vector<uint8_t> fill(EmsStandIn::kPageSize, FRAME_FILL);
  for (size_t i = 0; i < 4; ++i) {
    m.write_block(FRAME, static_cast<uint16_t>(i * EmsStandIn::kPageSize), fill.data(),
                  fill.size());
  }
}

TEST(EmsPatch, WithoutADriverOnlyTheVectorIsLookedAt) {
  ProgramMachine pm;
  int calls = 0;
  pm.machine.set_service(0x67, [&](host::Machine&, host::Regs&) { ++calls; });
  // Gives a patch a place to match: "BJE" would land in the three bytes behind the mark, at 22925.
  pm.machine.write_block(FRAME, 22922, "UCF", 3);
  EXPECT_EQ(emm_present(), -1);
  patch_resident_data();
  EXPECT_EQ(calls, 0);
  // Starts as 'x' so that the zeros expected below can only come from the read.
  std::string after(3, 'x');
  pm.machine.read_block(FRAME, 22925, after.data(), 3);
  EXPECT_EQ(after, std::string(3, '\0'));
}

TEST(EmsPatch, AVectorWithoutTheDriverNameCountsAsNoDriver) {
  ProgramMachine pm;
  EmsStandIn ems(pm.machine);
  // Differs from the standard driver name EMMXXXX0 in the last character only, so all eight have
  // to be compared.
  pm.machine.write_block(host::layout::kEmsDriverSegment, 10, "EMMXXXX1", 8);
  EXPECT_EQ(emm_present(), -1);
  patch_resident_data();
  EXPECT_TRUE(ems.calls().empty());
}

TEST(EmsPatch, PatchesTheFirstPlaceThatHoldsUcfAndRestoresTheMap) {
  using F = EmsStandIn::Function;
  // The calls of a run that gets as far as mapping: status, search for the named handle, page
  // frame, size of the save area, save map, map pages, restore map. The map is saved before it is
  // changed and restored whether or not anything was patched.
  const std::vector<uint16_t> full = {0x4000, 0x5401, 0x4100, 0x4E03, 0x4E00, 0x5000, 0x4E01};
  struct Case {
    const char* name;
    const char* signature;
    bool first_ucf, second_ucf;
    std::optional<F> failing;
    const char* handle_name;
    int handle_number;  // -1: the next free one
    int pages;
    std::vector<uint16_t> calls;
    size_t patched_at;  // 22925, 22941 or 0
  };
  // A failure ends the list at the call that failed, except in mapping, after which 0x4E01 still
  // restores the map. Handle 0 counts as not found. With two pages the signature and the mark are
  // both present, in pages 0 and 1, yet the incomplete mapping must leave them alone.
  const Case cases[] = {
      {"first place", "ATOK7-01B", true, false, {}, "ATOK8A", -1, 4, full, 22925},
      {"second place", "ATOK7-01B", false, true, {}, "ATOK8A", -1, 4, full, 22941},
      {"both places: only the first", "ATOK7-01B", true, true, {}, "ATOK8A", -1, 4, full, 22925},
      {"neither place", "ATOK7-01B", false, false, {}, "ATOK8A", -1, 4, full, 0},
      {"last signature byte differs", "ATOK7-01C", true, true, {}, "ATOK8A", -1, 4, full, 0},
      {"first signature byte differs", "BTOK7-01B", true, true, {}, "ATOK8A", -1, 4, full, 0},
      {"driver status", "ATOK7-01B", true, false, F::kStatus, "ATOK8A", -1, 4, {0x4000}, 0},
      {"no handle of that name", "ATOK7-01B", true, false, {}, "ATOK8", -1, 4, {0x4000, 0x5401}, 0},
      {"handle 0", "ATOK7-01B", true, false, {}, "ATOK8A", 0, 4, {0x4000, 0x5401}, 0},
      {"no page frame",
       "ATOK7-01B",
       true,
       false,
       F::kPageFrame,
       "ATOK8A",
       -1,
       4,
       {0x4000, 0x5401, 0x4100},
       0},
      {"no save size",
       "ATOK7-01B",
       true,
       false,
       F::kSaveSize,
       "ATOK8A",
       -1,
       4,
       {0x4000, 0x5401, 0x4100, 0x4E03},
       0},
      {"save fails",
       "ATOK7-01B",
       true,
       false,
       F::kSaveMap,
       "ATOK8A",
       -1,
       4,
       {0x4000, 0x5401, 0x4100, 0x4E03, 0x4E00},
       0},
      {"map fails", "ATOK7-01B", true, false, F::kMapPages, "ATOK8A", -1, 4, full, 0},
      {"map fails after two pages", "ATOK7-01B", true, false, {}, "ATOK8A", -1, 2, full, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramMachine pm;
    fill_frame(pm.machine);
    EmsStandIn ems(pm.machine);
    uint16_t handle = ems.create_named_handle(c.handle_name, c.pages, c.handle_number);
    put_page_bytes(ems, handle, 40, c.signature);
    if (c.first_ucf) put_page_bytes(ems, handle, 22922, "UCF");
    if (c.second_ucf) put_page_bytes(ems, handle, 22938, "UCF");
    if (c.failing) ems.fail(*c.failing);
    const std::vector<uint8_t> frame_before = frame_contents(pm.machine);

    patch_resident_data();

    EXPECT_EQ(ems.calls(), c.calls);
    EXPECT_EQ(frame_contents(pm.machine), frame_before);  // the page map given back
    std::string none(3, '\0');
    EXPECT_EQ(page_bytes(ems, handle, 22925, 3), c.patched_at == 22925 ? "BJE" : none);
    EXPECT_EQ(page_bytes(ems, handle, 22941, 3), c.patched_at == 22941 ? "BJE" : none);
    // The byte at 19390 becomes 1 with either patch and stays 0 without one.
    EXPECT_EQ(page_bytes(ems, handle, 19390, 1), std::string(1, c.patched_at != 0 ? 1 : 0));
    EXPECT_EQ(page_bytes(ems, handle, 22922, 3), c.first_ucf ? "UCF" : none);
    EXPECT_EQ(page_bytes(ems, handle, 40, 9), c.signature);
  }
}

TEST(EmsPatch, ASecondRunWritesTheSameBytesAndGivesTheSaveAreaBack) {
  ProgramMachine pm;
  EmsStandIn ems(pm.machine);
  uint16_t handle = ems.create_named_handle("ATOK8A", 4);
  put_page_bytes(ems, handle, 40, "ATOK7-01B");
  put_page_bytes(ems, handle, 22922, "UCF");
  patch_resident_data();
  // Notes where the near heap puts a block of this size and frees it again. Getting the same
  // address after the second run shows that its save area is not left in the way.
  uint16_t probe = pm.machine.near_alloc(2 * EmsStandIn::kSaveAreaSize);
  // An address of 0 would let the comparison below pass on two failed allocations.
  ASSERT_NE(probe, 0);
  pm.machine.near_free(probe);
  patch_resident_data();
  EXPECT_EQ(pm.machine.near_alloc(2 * EmsStandIn::kSaveAreaSize), probe);  // freed again
  // The patch leaves the mark in front of it intact, so the second run finds the same place again
  // and does not move on to 22938.
  EXPECT_EQ(page_bytes(ems, handle, 22922, 6), "UCFBJE");
  EXPECT_EQ(page_bytes(ems, handle, 19390, 1), std::string(1, 1));
}

}  // namespace
}  // namespace rozu
