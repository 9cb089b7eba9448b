/*
 * Reaches the resident ATOK8 through a far call and exchanges data with it in two blocks of
 * emulated memory. find_atok8 must succeed before a key is sent, since it fills in the entry
 * address and the context word that later calls use. A key call then writes its input words, calls
 * the entry and reads the answer from the same parameter block.
 */
#include "src/atok/atok_interface.h"

#include <cassert>
#include <cstring>

#include "src/console/platform.h"

namespace rozu {

namespace {

struct AtokInterfaceState {
  uint16_t blocks = 0;  // offset of the parameter block and the context block behind it
  FarPointer entry;
  uint16_t context_word = 0;
};

AtokInterfaceState state;

constexpr uint8_t SEARCH_VECTORS[] = {0x6F, 0x60};
constexpr char SIGNATURE[] = "ATOK8";
constexpr uint16_t SIGNATURE_OFFSET = 0x50;
constexpr uint16_t ENTRY_OFFSET = 0x20;

// Offset 0 means the blocks are not taken yet. The first use takes 64 + 64 = 128 bytes and clears
// them; later uses get the same offset.
uint16_t blocks() {
  if (state.blocks == 0) {
    constexpr uint16_t BLOCKS_SIZE = AtokParams::SIZE + ATOK_CONTEXT_SIZE;
    state.blocks = machine().near_alloc(BLOCKS_SIZE);
    assert(state.blocks != 0);  // taken at start-up, when the heap is empty
    uint8_t zeros[BLOCKS_SIZE] = {};
    machine().write_block(machine().data_segment(), state.blocks, zeros, BLOCKS_SIZE);
  }
  return state.blocks;
}

uint16_t field_offset(uint16_t field) {
  return static_cast<uint16_t>(atok_params_offset() + field);
}

}  // namespace

uint16_t atok_params_offset() { return blocks(); }

uint16_t atok_context_offset() { return static_cast<uint16_t>(blocks() + AtokParams::SIZE); }

uint16_t atok_word(uint16_t field) {
  return machine().peek_word(machine().data_segment(), field_offset(field));
}

void set_atok_word(uint16_t field, uint16_t value) {
  machine().poke_word(machine().data_segment(), field_offset(field), value);
}

FarPointer atok_far_pointer(uint16_t field) {
  return FarPointer{atok_word(field), atok_word(static_cast<uint16_t>(field + 2))};
}

int find_atok8() {
  bool found = false;
  for (uint8_t vector : SEARCH_VECTORS) {
    host::Regs regs;
    // DOS function 35h returns the vector's address in ES:BX, so vector 0x6F is asked for with AX
    // = 0x356F.
    regs.ax = static_cast<uint16_t>(0x3500 | vector);
    machine().interrupt(0x21, regs);
    // Five bytes, without the terminating zero, which is not part of the comparison.
    char name[sizeof SIGNATURE - 1];
    machine().read_block(regs.es, static_cast<uint16_t>(regs.bx + SIGNATURE_OFFSET), name,
                         sizeof name);
    if (std::memcmp(name, SIGNATURE, sizeof name) == 0) {
      state.entry = FarPointer{static_cast<uint16_t>(regs.bx + ENTRY_OFFSET), regs.es};
      found = true;
      break;
    }
  }
  if (!found) return -1;
  // The entry must be stored by now, because call_atok8 jumps to it. The context word exists only
  // after this call has filled the block.
  call_atok8(ATOK_OPEN, atok_context_offset());
  state.context_word = machine().peek_word(machine().data_segment(), atok_context_offset());
  return 0;
}

void call_atok8(uint16_t code, uint16_t block) {
  host::Regs regs;
  regs.ax = code;
  regs.bx = block;
  regs.ds = machine().data_segment();
  regs.es = machine().data_segment();
  regs.dx = state.context_word;
  machine().far_call(state.entry.segment, state.entry.offset, regs);
}

// key_extra carries the shift byte in and the key code out, so returned_key must be read before
// the next key is sent.
uint16_t send_key(uint16_t key, uint16_t shift) {
  set_atok_word(AtokParams::key_code, key);
  set_atok_word(AtokParams::key_extra, shift);
  call_atok8(ATOK_KEY, atok_params_offset());
  return atok_word(AtokParams::value);
}

uint16_t returned_key() { return atok_word(AtokParams::key_extra); }

FarPointer atok_entry() { return state.entry; }

uint16_t atok_context_word() { return state.context_word; }

// The block in the near heap is not freed, only forgotten.
void reset_atok_interface() { state = AtokInterfaceState{}; }

}  // namespace rozu
