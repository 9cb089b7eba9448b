/*
 * Moves blocks between host buffers and the emulated memory, turning segment:offset into one
 * linear start and running on across segment ends without wrapping.
 */
#include "host/machine/memory.h"

#include <cassert>
#include <cstring>

#include "host/machine/layout.h"

namespace rozu::host {

// Zero-filled, and large enough for the highest address, FFFF:FFFF, which is linear 10FFEF.
Memory::Memory() : bytes_(layout::kMemorySize, 0) {}

void Memory::read(uint16_t segment, uint16_t offset, void* dest, size_t n) const {
  uint32_t at = linear(segment, offset);
  assert(at + n <= bytes_.size());
  std::memcpy(dest, bytes_.data() + at, n);
}

void Memory::write(uint16_t segment, uint16_t offset, const void* src, size_t n) {
  uint32_t at = linear(segment, offset);
  assert(at + n <= bytes_.size());
  std::memcpy(bytes_.data() + at, src, n);
}

void Memory::fill(uint16_t segment, uint16_t offset, uint8_t value, size_t n) {
  uint32_t at = linear(segment, offset);
  assert(at + n <= bytes_.size());
  std::memset(bytes_.data() + at, value, n);
}

}  // namespace rozu::host
