// Small helpers over the engine's zero-terminated Shift_JIS text buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rozu {

// A byte that begins a two-byte Shift_JIS character.
inline bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Appends `add` to the zero-terminated text in a buffer of `capacity` bytes, never past it and
// never leaving half of a two-byte character at the end.
void append_text(char* text, const char* add, size_t capacity);

// Bytes of the last character of a zero-terminated Shift_JIS text (0 when it is empty), found by
// walking the text from its start so that a trail byte in the lead-byte range is not mistaken.
size_t last_char_width(const char* text);

}  // namespace rozu
