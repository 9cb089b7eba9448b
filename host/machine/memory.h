// The emulated machine's memory: 1 MiB + 64 KiB of bytes, addressed as segment:offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rozu::host {

class Memory {
 public:
  Memory();

  static uint32_t linear(uint16_t segment, uint16_t offset) {
    return (static_cast<uint32_t>(segment) << 4) + offset;
  }

  uint8_t byte(uint16_t segment, uint16_t offset) const { return bytes_[linear(segment, offset)]; }
  void set_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    bytes_[linear(segment, offset)] = value;
  }
  uint16_t word(uint16_t segment, uint16_t offset) const {
    const uint32_t at = linear(segment, offset);
    return static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  }
  void set_word(uint16_t segment, uint16_t offset, uint16_t value) {
    const uint32_t at = linear(segment, offset);
    bytes_[at] = static_cast<uint8_t>(value);
    bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
  }

  // Block moves; a block that would run past the end of memory is a host error (assert).
  void read(uint16_t segment, uint16_t offset, void* dest, size_t n) const;
  void write(uint16_t segment, uint16_t offset, const void* src, size_t n);
  void fill(uint16_t segment, uint16_t offset, uint8_t value, size_t n);

  // Raw view of the whole memory, for renderers and dumps.
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace rozu::host
