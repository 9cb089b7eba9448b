// Copies between far addresses and the program's own buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rozu {

// Copies n bytes from segment:offset into buffer.
void copy_from_far(uint16_t segment, uint16_t offset, void* buffer, size_t n);

// Copies n bytes of buffer to segment:offset.
void copy_to_far(uint16_t segment, uint16_t offset, const void* buffer, size_t n);

}  // namespace rozu
