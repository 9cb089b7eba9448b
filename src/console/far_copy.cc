/*
 * Both copies go to the attached machine as one block call, with segment and offset passed on
 * unchanged.
 */
#include "src/console/far_copy.h"

#include "src/console/platform.h"

namespace rozu {

void copy_from_far(uint16_t segment, uint16_t offset, void* buffer, size_t n) {
  machine().read_block(segment, offset, buffer, n);
}

void copy_to_far(uint16_t segment, uint16_t offset, const void* buffer, size_t n) {
  machine().write_block(segment, offset, buffer, n);
}

}  // namespace rozu
