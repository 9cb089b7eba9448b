#include "src/engine/composition_display.h"

#include <algorithm>

#include "src/atok/atok_interface.h"
#include "src/console/console_mode.h"
#include "src/console/far_copy.h"
#include "src/console/screen_writer.h"
#include "src/console/text_screen.h"
#include "src/console/window.h"
#include "src/engine/line_result.h"

namespace rozu {

namespace {

constexpr uint16_t GUIDE_SIZE = 80;
constexpr uint16_t COMPOSITION_SIZE = LINE_TEXT_SIZE;

// Colour numbers by the attribute byte's high nibble; 7 (white) where none is given.
constexpr uint8_t NIBBLE_COLOUR[16] = {7, 7, 1, 7, 2, 3, 7, 7, 4, 7, 5, 7, 6, 7, 7, 7};

void copy_far_text(FarPointer where, uint16_t n, char* buffer) {
  copy_from_far(where.segment, where.offset, buffer, n);
}

}  // namespace

// Attribute 0x4C gives 0x62: 0x40 for bit 0x08, 0x20 for bit 0x04, and colour 2 from entry 4 of
// the table.
uint16_t attribute_colour(uint8_t attribute) {
  uint16_t colour = 0;
  if ((attribute & 0x08) != 0) colour |= 0x40;
  if ((attribute & 0x04) != 0) colour |= 0x20;
  return static_cast<uint16_t>(colour | NIBBLE_COLOUR[attribute >> 4]);
}

void show_guide_line(int x, int y) {
  // The length comes from the input method, so it is cut to the size of the two local arrays
  // before anything is copied.
  uint16_t n = std::min(atok_word(AtokParams::guide_length), GUIDE_SIZE);
  char text[GUIDE_SIZE];
  char attrs[GUIDE_SIZE];
  copy_far_text(atok_far_pointer(AtokParams::guide_text), n, text);
  copy_far_text(atok_far_pointer(AtokParams::guide_attrs), n, attrs);
  set_cursor(1);
  locate(x, y);
  for (uint16_t i = 0; i < n; ++i) {
    set_colour(attribute_colour(static_cast<uint8_t>(attrs[i])));
    put_char(static_cast<uint8_t>(text[i]));
  }
  set_colour(7);
  set_cursor(2);
}

void clear_guide_line(int x, int y) {
  uint16_t n = atok_word(AtokParams::guide_length);
  locate(x, y);
  set_colour(7);
  put_spaces(n);
}

int16_t show_composition(int x, int y) {
  uint16_t n = std::min(atok_word(AtokParams::composition_length), COMPOSITION_SIZE);
  char text[COMPOSITION_SIZE];
  char attrs[COMPOSITION_SIZE];
  copy_far_text(atok_far_pointer(AtokParams::composition_text), n, text);
  copy_far_text(atok_far_pointer(AtokParams::composition_attrs), n, attrs);
  window_locate(x, y);
  // The window cursor is left behind the last byte drawn; run_dialogue relies on this to blank the
  // rest of a longer, older composition.
  for (uint16_t i = 0; i < n; ++i) {
    set_colour(attribute_colour(static_cast<uint8_t>(attrs[i])));
    window_put_char(static_cast<uint8_t>(text[i]));
  }
  set_colour(7);
  return static_cast<int16_t>(n);
}

int16_t take_commit_text(int x, int y, uint16_t colour, char* buffer) {
  uint16_t n =
      std::min(atok_word(AtokParams::commit_length), static_cast<uint16_t>(LINE_TEXT_SIZE - 1));
  copy_far_text(atok_far_pointer(AtokParams::commit_text), n, buffer);
  buffer[n] = '\0';
  window_locate(x, y);
  set_colour(colour);
  window_put_string(buffer);
  set_colour(7);
  return static_cast<int16_t>(n);
}

}  // namespace rozu
