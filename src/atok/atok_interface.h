// The link to ATOK8, the resident input method: finding it, its parameter block and the far call.
//
// ATOK8 reads its parameter block and the context block by address, so both live in the
// emulated memory of the program's data segment: one 128-byte block from the near heap, taken
// at the first use and kept for the run (the parameter block at its start, the context block
// 64 bytes further on), zero when taken.
#pragma once

#include <cstdint>

namespace rozu {

// ATOK8's parameter block: 64 bytes of little-endian words; a far pointer is an offset word,
// then a segment word. These are the byte offsets of the fields the program uses; bytes not
// listed are left alone.
struct AtokParams {
  static constexpr uint16_t SIZE = 64;
  static constexpr uint16_t value = 0;                // in and out
  static constexpr uint16_t key_code = 2;             // key code (0x150); item (0x10)
  static constexpr uint16_t key_extra = 4;            // shift byte in, key code out (0x150)
  static constexpr uint16_t commit_length = 6;        // bytes
  static constexpr uint16_t commit_text = 8;          // far pointer
  static constexpr uint16_t composition_length = 36;  // bytes
  static constexpr uint16_t composition_text = 38;    // far pointer
  static constexpr uint16_t composition_attrs = 42;   // far pointer, a byte per text byte
  static constexpr uint16_t guide_length = 46;        // bytes
  static constexpr uint16_t guide_text = 48;          // far pointer
  static constexpr uint16_t guide_attrs = 52;         // far pointer
  static constexpr uint16_t status_flags = 58;        // 0x100, 0x80, 0x02, 0x01
};

inline constexpr uint16_t ATOK_CONTEXT_SIZE = 64;

// Status of a key call (function 0x150), in `value`.
inline constexpr uint16_t ATOK_PASSED = 1;     // key not used; its code is in key_extra
inline constexpr uint16_t ATOK_COMMITTED = 2;  // commit_length bytes at commit_text
inline constexpr uint16_t ATOK_TAKE_BACK = 3;  // the last commit is taken back

// Function codes.
inline constexpr uint16_t ATOK_OPEN = 0x400;
inline constexpr uint16_t ATOK_KEY = 0x150;

// A far address.
struct FarPointer {
  uint16_t offset = 0;
  uint16_t segment = 0;
};

// Offsets in the data segment of the parameter block and the context block.
uint16_t atok_params_offset();
uint16_t atok_context_offset();

// A word field of the parameter block (field: an AtokParams offset).
uint16_t atok_word(uint16_t field);
void set_atok_word(uint16_t field, uint16_t value);
// A far-pointer field of the parameter block.
FarPointer atok_far_pointer(uint16_t field);

// Looks for ATOK8 behind interrupt vector 0x6F, then 0x60 ("ATOK8" at the vector's offset + 0x50;
// the entry at offset + 0x20), then opens it (function 0x400 with the context block; the block's
// first word becomes the context word). 0 when found, -1 when ATOK8 is not resident.
int find_atok8();

// Calls ATOK8's entry: AX = code, BX = block (an offset in the data segment), DS = ES = data
// segment, DX = the context word. The AX it returns is not used.
void call_atok8(uint16_t code, uint16_t block);

// Sends one key stroke (key code word, shift byte) with function 0x150; gives the status.
uint16_t send_key(uint16_t key, uint16_t shift);
// The key code ATOK8 passed back (key_extra) after a key call.
uint16_t returned_key();

// The entry found and the context word (tests).
FarPointer atok_entry();
uint16_t atok_context_word();

// Forgets the entry, the context word and the blocks (tests; the next use takes new blocks).
void reset_atok_interface();

}  // namespace rozu
