// The resident input method reached as the program reaches it, for host-side drivers (the
// benchmark, the tests): a parameter block in the program's data segment, function codes in AX,
// far calls to the entry behind vector 0x6F.
#pragma once

#include <cstdint>
#include <string>

#include "host/ime/param_block.h"
#include "host/machine/machine.h"

namespace rozu::host {

class ImeLink {
 public:
  // Finds the entry behind vector 0x6F, takes the blocks from the near heap and opens the input
  // method (function 0x400). The input method must be resident.
  explicit ImeLink(Machine& machine);

  // Calls `code` with `value`, `key` and `extra` in the block's first three words; gives value.
  uint16_t call(uint16_t code, uint16_t value = 0, uint16_t key = 0, uint16_t extra = 0);
  // Sends one key stroke (function 0x150); gives the status.
  uint16_t key(uint16_t code, uint8_t shift = 0) { return call(0x150, 0, code, shift); }

  // A word of the parameter block, by byte offset.
  uint16_t field(uint16_t at) const;
  // The Shift_JIS text whose length and far pointer stand at those offsets of the block.
  std::string far_text(uint16_t length_at, uint16_t pointer_at) const;
  std::string commit() const {
    return far_text(param_block::kCommitLength, param_block::kCommitText);
  }

 private:
  Machine& machine_;
  uint16_t entry_segment_ = 0;
  uint16_t entry_offset_ = 0;
  uint16_t block_ = 0;
  uint16_t context_ = 0;
};

}  // namespace rozu::host
