// Small helpers over the engine's zero-terminated Shift_JIS text buffers.
#pragma once

#include <cstddef>

namespace rozu {

// Appends `add` to the zero-terminated text in a buffer of `capacity` bytes, never past it and
// never leaving half of a two-byte character at the end.
void append_text(char* text, const char* add, size_t capacity);

// Bytes of the last character of a zero-terminated Shift_JIS text (0 when it is empty), found by
// walking the text from its start so that a trail byte in the lead-byte range is not mistaken.
size_t last_char_width(const char* text);

}  // namespace rozu
