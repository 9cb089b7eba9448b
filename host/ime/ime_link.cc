/*
 * Drives the input method through one zeroed 64 byte block in the program's data segment. The
 * constructor finds the entry and opens the input method, which must happen before any call; each
 * call then writes its arguments to the block, passes the context word along and leaves its
 * results there for field and far_text to read.
 */
#include "host/ime/ime_link.h"

#include <vector>

namespace rozu::host {

ImeLink::ImeLink(Machine& machine) : machine_(machine) {
  entry_segment_ = machine_.vector_segment(0x6F);
  // The entry lies 0x20 bytes past the address the vector holds.
  entry_offset_ = static_cast<uint16_t>(machine_.vector_offset(0x6F) + 0x20);
  block_ = machine_.near_alloc(64);
  uint16_t context_block = machine_.near_alloc(64);
  std::vector<uint8_t> zeros(64, 0);
  machine_.write_block(machine_.data_segment(), block_, zeros.data(), zeros.size());
  machine_.write_block(machine_.data_segment(), context_block, zeros.data(), zeros.size());
  Regs r;
  r.ax = 0x400;
  r.es = machine_.data_segment();
  r.bx = context_block;
  machine_.far_call(entry_segment_, entry_offset_, r);
  // Function 0x400 leaves the context word at the start of its own block; call hands it back in
  // DX.
  context_ = machine_.peek_word(machine_.data_segment(), context_block);
}

uint16_t ImeLink::call(uint16_t code, uint16_t value, uint16_t key, uint16_t extra) {
  uint16_t ds = machine_.data_segment();
  machine_.poke_word(ds, block_, value);
  machine_.poke_word(ds, static_cast<uint16_t>(block_ + 2), key);
  machine_.poke_word(ds, static_cast<uint16_t>(block_ + 4), extra);
  Regs r;
  r.ax = code;
  r.es = ds;
  r.bx = block_;
  r.dx = context_;
  machine_.far_call(entry_segment_, entry_offset_, r);
  // The first word carries the value in and the result out, so the argument is overwritten. Words
  // past the third keep what earlier calls left.
  return field(0);
}

uint16_t ImeLink::field(uint16_t at) const {
  return machine_.peek_word(machine_.data_segment(), static_cast<uint16_t>(block_ + at));
}

std::string ImeLink::far_text(uint16_t length_at, uint16_t pointer_at) const {
  uint16_t length = field(length_at);
  std::string bytes(length, '\0');
  // A far pointer is stored offset first, with its segment in the next word.
  machine_.read_block(field(static_cast<uint16_t>(pointer_at + 2)), field(pointer_at), bytes.data(),
                      length);
  return bytes;
}

}  // namespace rozu::host
