/*
 * Steps through Shift_JIS text one character at a time, so cuts and widths fall on character
 * boundaries.
 */
#include "src/engine/text_buffer.h"

#include <cstring>

#include "src/console/byte_writer.h"

namespace rozu {

void append_text(char* text, const char* add, size_t capacity) {
  size_t have = std::strlen(text);
  // With capacity 10 and 7 bytes held, room is 2, because one byte stays reserved for the zero.
  size_t room = have + 1 < capacity ? capacity - 1 - have : 0;
  size_t n = 0;
  size_t want = std::strlen(add);
  while (n < want && n < room) {
    size_t w = is_sjis_lead_byte(static_cast<uint8_t>(add[n])) && n + 1 < want ? 2 : 1;
    if (n + w > room) break;
    n += w;
  }
  std::memcpy(text + have, add, n);
  text[have + n] = '\0';
}

size_t last_char_width(const char* text) {
  size_t width = 0;
  for (size_t i = 0; text[i] != '\0'; i += width) {
    width = is_sjis_lead_byte(static_cast<uint8_t>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
  }
  return width;
}

}  // namespace rozu
