#include "src/atok/ems_patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/atok/atok_test_support.h"

namespace rozu {
namespace {

using testing::ProgramMachine;

constexpr uint16_t FRAME = 0xD000;
constexpr uint16_t DRIVER = 0x1800;

// A minimal EMS driver: answers each function with the AH given in `fail` (0 by default), logs
// the calls, and leaves the page frame as the test filled it (the mapping is not modelled).
struct FakeEms {
  explicit FakeEms(host::Machine& m, bool named = true) {
    m.set_vector(0x67, DRIVER, 0x0000);
    if (named) m.write_block(DRIVER, 10, "EMMXXXX0", 8);
    m.set_service(0x67, [this](host::Machine& machine, host::Regs& r) { answer(machine, r); });
  }

  void answer(host::Machine& m, host::Regs& r) {
    uint16_t function =
        r.ah() == 0x40 || r.ah() == 0x41 ? static_cast<uint16_t>(r.ah() << 8) : r.ax;
    log.push_back(function);
    uint8_t ah = fail.count(function) ? fail[function] : 0;
    switch (function) {
      case 0x4100:
        r.bx = FRAME;
        break;
      case 0x5401: {
        char name[8];
        m.read_block(r.ds, r.si, name, 8);
        handle_name.assign(name, 8);
        r.dx = handle;
        break;
      }
      case 0x4E03:
        r.set_al(12);
        break;
      case 0x4E00:
        save_buffer = r.di;
        break;
      case 0x4E01:
        restore_buffer = r.si;
        break;
      case 0x5000:
        mapped_handle = r.dx;
        for (uint16_t i = 0; i < 2 * r.cx; ++i) {
          mapping.push_back(m.peek_word(r.ds, static_cast<uint16_t>(r.si + 2 * i)));
        }
        break;
      default:
        break;
    }
    r.set_ah(ah);
  }

  std::vector<uint16_t> log;
  std::map<uint16_t, uint8_t> fail;
  uint16_t handle = 5;
  std::string handle_name;
  uint16_t mapped_handle = 0;
  std::vector<uint16_t> mapping;
  uint16_t save_buffer = 0;
  uint16_t restore_buffer = 0;
};

std::string frame_bytes(host::Machine& m, uint16_t at, size_t n) {
  std::string s(n, '\0');
  m.read_block(FRAME, at, s.data(), n);
  return s;
}

TEST(EmsPatch, WithoutADriverOnlyTheVectorIsLookedAt) {
  ProgramMachine pm;
  int calls = 0;
  pm.machine.set_service(0x67, [&](host::Machine&, host::Regs&) { ++calls; });
  pm.machine.write_block(FRAME, 22922, "UCF", 3);
  EXPECT_EQ(emm_present(), -1);
  patch_resident_data();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(frame_bytes(pm.machine, 22925, 3), std::string(3, '\0'));
}

TEST(EmsPatch, AVectorWithoutTheDriverNameCountsAsNoDriver) {
  ProgramMachine pm;
  FakeEms ems(pm.machine, /*named=*/false);
  patch_resident_data();
  EXPECT_TRUE(ems.log.empty());
}

TEST(EmsPatch, PatchesTheFirstPlaceThatHoldsUcf) {
  const std::vector<uint16_t> full = {0x4000, 0x5401, 0x4100, 0x4E03, 0x4E00, 0x5000, 0x4E01};
  struct Case {
    const char* name;
    const char* signature;
    bool first_ucf, second_ucf;
    std::map<uint16_t, uint8_t> fail;
    uint16_t handle;
    std::vector<uint16_t> calls;
    int patched_at;  // 22925, 22941 or 0
  };
  const Case cases[] = {
      {"first place", "ATOK7-01B", true, false, {}, 5, full, 22925},
      {"both places: only the first", "ATOK7-01B", true, true, {}, 5, full, 22925},
      {"second place", "ATOK7-01B", false, true, {}, 5, full, 22941},
      {"neither place", "ATOK7-01B", false, false, {}, 5, full, 0},
      {"last signature byte differs", "ATOK7-01C", true, true, {}, 5, full, 0},
      {"first signature byte differs", "BTOK7-01B", true, true, {}, 5, full, 0},
      {"driver status", "ATOK7-01B", true, false, {{0x4000, 0x80}}, 5, {0x4000}, 0},
      {"no such handle", "ATOK7-01B", true, false, {{0x5401, 0xA0}}, 5, {0x4000, 0x5401}, 0},
      {"handle 0", "ATOK7-01B", true, false, {}, 0, {0x4000, 0x5401}, 0},
      {"no page frame", "ATOK7-01B", true, false, {{0x4100, 0x80}}, 5, {0x4000, 0x5401, 0x4100}, 0},
      {"save fails",
       "ATOK7-01B",
       true,
       false,
       {{0x4E00, 0x80}},
       5,
       {0x4000, 0x5401, 0x4100, 0x4E03, 0x4E00},
       0},
      {"map fails", "ATOK7-01B", true, false, {{0x5000, 0x8A}}, 5, full, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramMachine pm;
    FakeEms ems(pm.machine);
    ems.fail = c.fail;
    ems.handle = c.handle;
    pm.machine.write_block(FRAME, 40, c.signature, 9);
    if (c.first_ucf) pm.machine.write_block(FRAME, 22922, "UCF", 3);
    if (c.second_ucf) pm.machine.write_block(FRAME, 22938, "UCF", 3);
    patch_resident_data();
    EXPECT_EQ(ems.log, c.calls);
    std::string none(3, '\0');
    EXPECT_EQ(frame_bytes(pm.machine, 22925, 3), c.patched_at == 22925 ? "BJE" : none);
    EXPECT_EQ(frame_bytes(pm.machine, 22941, 3), c.patched_at == 22941 ? "BJE" : none);
    EXPECT_EQ(pm.machine.peek(FRAME, 19390), c.patched_at != 0 ? 1 : 0);
    if (c.calls.size() >= 2) {
      EXPECT_EQ(ems.handle_name, std::string("ATOK8A\0\0", 8));
    }
    if (c.calls == full) {
      EXPECT_EQ(ems.restore_buffer, ems.save_buffer);
      EXPECT_NE(ems.save_buffer, 0);
      if (!c.fail.count(0x5000)) {
        EXPECT_EQ(ems.mapped_handle, c.handle);
        EXPECT_EQ(ems.mapping, (std::vector<uint16_t>{0, 0, 1, 1, 2, 2, 3, 3}));
      }
    }
  }
}

TEST(EmsPatch, TheSaveAreaGoesBackToTheHeap) {
  ProgramMachine pm;
  FakeEms ems(pm.machine);
  patch_resident_data();
  uint16_t buffer = ems.save_buffer;
  ASSERT_NE(buffer, 0);
  EXPECT_EQ(pm.machine.near_alloc(24), buffer);  // the 2 x 12 bytes are free again
}

}  // namespace
}  // namespace rozu
