#include "src/atok/ems_patch.h"

#include <cstring>

#include "src/console/far_copy.h"
#include "src/console/platform.h"

namespace rozu {

namespace {

constexpr uint8_t EMS_VECTOR = 0x67;
constexpr char DRIVER_NAME[] = "EMMXXXX0";
constexpr uint16_t DRIVER_NAME_OFFSET = 10;

// The handle's name and the mapping list, as they are placed in the data segment.
constexpr uint8_t HANDLE_NAME[8] = {'A', 'T', 'O', 'K', '8', 'A', 0, 0};
// Logical pages 0 to 3 go to physical pages 0 to 3; at 16 KB each, they make up the 64 KB that the
// places below are offsets in.
constexpr uint16_t MAPPING[8] = {0, 0, 1, 1, 2, 2, 3, 3};  // (logical, physical) pairs
constexpr uint16_t MAPPING_COUNT = 4;

// Places in the mapped 64 KB.
constexpr uint16_t SIGNATURE_AT = 40;
constexpr char SIGNATURE[] = "ATOK7-01B";
constexpr uint16_t FLAG_AT = 19390;
constexpr uint16_t FIRST_PLACE = 22922;
constexpr uint16_t SECOND_PLACE = 22938;
constexpr char LOOKED_FOR[] = "UCF";
constexpr char WRITTEN[] = "BJE";

struct EmsPatchState {
  uint16_t data = 0;  // offset of the handle name (8 bytes) and the mapping list (16 bytes),
                      // placed in the data segment at the first use
};

EmsPatchState state;

// Gives 0 when the near heap has no room; nothing is stored then, so a later call tries again. The
// block takes 8 + 16 = 24 bytes.
uint16_t name_offset() {
  if (state.data == 0) {
    state.data = machine().near_alloc(sizeof HANDLE_NAME + sizeof MAPPING);
    if (state.data == 0) return 0;
    uint8_t bytes[sizeof HANDLE_NAME + sizeof MAPPING];
    std::memcpy(bytes, HANDLE_NAME, sizeof HANDLE_NAME);
    for (size_t i = 0; i < 8; ++i) {
      // The driver reads the list as little-endian words, so the low byte goes first.
      bytes[sizeof HANDLE_NAME + 2 * i] = static_cast<uint8_t>(MAPPING[i]);
      bytes[sizeof HANDLE_NAME + 2 * i + 1] = static_cast<uint8_t>(MAPPING[i] >> 8);
    }
    machine().write_block(machine().data_segment(), state.data, bytes, sizeof bytes);
  }
  return state.data;
}

// Valid only once name_offset has given a nonzero offset; patch_resident_data checks that
// beforehand.
uint16_t mapping_offset() { return static_cast<uint16_t>(name_offset() + sizeof HANDLE_NAME); }

// Only prepares the registers. The caller adds what the function needs and then passes them to
// call.
host::Regs ems_call(uint16_t ax) {
  host::Regs regs;
  regs.ax = ax;
  regs.ds = machine().data_segment();
  regs.es = machine().data_segment();
  return regs;
}

void call(host::Regs& regs) { machine().interrupt(EMS_VECTOR, regs); }

// Looks for "UCF" at `place` and writes "BJE" behind it and the flag; true when it patched.
bool patch_at(uint16_t frame, uint16_t place) {
  char found[3];
  copy_from_far(frame, place, found, sizeof found);
  if (std::memcmp(found, LOOKED_FOR, sizeof found) != 0) return false;
  // The text looked for stays in place: at 22922 the new bytes go to 22925 to 22927. A second run
  // would match again and write the same bytes.
  copy_to_far(frame, static_cast<uint16_t>(place + 3), WRITTEN, 3);
  const uint8_t flag = 1;
  copy_to_far(frame, FLAG_AT, &flag, 1);
  return true;
}

}  // namespace

// Looks at the name field of the device header in the vector's segment, so no INT 67h is made
// before a driver is known to be there.
int emm_present() {
  host::Regs regs;
  regs.ax = 0x3500 | EMS_VECTOR;
  machine().interrupt(0x21, regs);
  char name[8];
  copy_from_far(regs.es, DRIVER_NAME_OFFSET, name, sizeof name);
  return std::memcmp(name, DRIVER_NAME, sizeof name) == 0 ? 0 : -1;
}

int emm_status() {
  host::Regs regs = ems_call(0x4000);
  call(regs);
  return regs.ah();
}

uint16_t emm_page_frame() {
  host::Regs regs = ems_call(0x4100);
  call(regs);
  return regs.ah() == 0 ? regs.bx : 0;
}

uint16_t emm_find_handle(uint16_t name) {
  host::Regs regs = ems_call(0x5401);
  regs.si = name;
  call(regs);
  return regs.ah() == 0 ? regs.dx : 0;
}

// The size comes back in AL, so it is at most 255.
uint16_t emm_map_save_size() {
  host::Regs regs = ems_call(0x4E03);
  call(regs);
  return regs.ah() == 0 ? regs.al() : 0;
}

int emm_save_map(uint16_t buffer) {
  host::Regs regs = ems_call(0x4E00);
  regs.di = buffer;
  call(regs);
  return regs.ah() == 0 ? 0 : -1;
}

int emm_restore_map(uint16_t buffer) {
  host::Regs regs = ems_call(0x4E01);
  regs.si = buffer;
  call(regs);
  return regs.ah() == 0 ? 0 : -1;
}

int emm_map_pages(uint16_t list, uint16_t handle, uint16_t count) {
  host::Regs regs = ems_call(0x5000);
  regs.dx = handle;
  regs.cx = count;
  regs.si = list;
  call(regs);
  return regs.ah() == 0 ? 0 : -1;
}

// Each early return before the buffer is taken leaves nothing to undo. From then on the buffer
// must be freed, and once the map is saved it must also be restored.
void patch_resident_data() {
  if (emm_present() != 0 || emm_status() != 0) return;
  if (name_offset() == 0) return;  // no room for the name and the mapping list
  uint16_t handle = emm_find_handle(name_offset());
  if (handle == 0) return;
  uint16_t frame = emm_page_frame();
  if (frame == 0) return;
  uint16_t size = emm_map_save_size();
  if (size == 0) return;  // no save area can be taken: the driver's save would overrun it
  uint16_t buffer = machine().near_alloc(static_cast<uint16_t>(2 * size));
  if (buffer == 0) return;
  if (emm_save_map(buffer) != 0) {
    // The page map has not been changed yet, so only the buffer is given back.
    machine().near_free(buffer);
    return;
  }
  if (emm_map_pages(mapping_offset(), handle, MAPPING_COUNT) == 0) {
    char signature[sizeof SIGNATURE - 1];
    copy_from_far(frame, SIGNATURE_AT, signature, sizeof signature);
    if (std::memcmp(signature, SIGNATURE, sizeof signature) == 0) {
      // The second place is tried only when the first does not match, so at most one of them is
      // patched.
      if (!patch_at(frame, FIRST_PLACE)) patch_at(frame, SECOND_PLACE);
    }
  }
  // Also reached when the mapping failed or the signature differs. The buffer must be freed after
  // this, since the driver reads the map from it.
  emm_restore_map(buffer);
  machine().near_free(buffer);
}

void reset_ems_patch() { state = EmsPatchState{}; }

}  // namespace rozu
