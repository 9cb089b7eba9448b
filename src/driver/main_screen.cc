#include "src/driver/main_screen.h"

#include <cstring>

#include "src/console/byte_writer.h"
#include "src/console/screen_writer.h"
#include "src/console/text_screen.h"
#include "src/console/window.h"
#include "src/driver/credit.h"
#include "src/driver/options.h"
#include "src/driver/run_texts.h"

namespace rozu {

namespace {

// A name longer than this is shown by its tail after "...", so that it stays on the frame and
// off its title (columns 3 to 8): " %s " then starts at column 9 at the earliest.
constexpr size_t LONGEST_SHOWN_NAME = 68;

}  // namespace

void draw_main_screen() {
  const char* version = cut_version_text();
  set_colour(0x25);
  locate(1, 1);
  put_spaces(80);
  printf_at_colour(3, 1, 0x25, TITLE_BAR_FORMAT, version);
  set_colour(0x25);
  locate(60, 1);
  put_string(CREDIT_TEXT);
  set_colour(7);
  draw_frame(1, 2, 80, 5);
  set_colour(7);
  draw_frame(1, 6, 80, 10);
  set_colour(7);
  draw_frame(1, 11, 80, 21);
  set_colour(5);
  draw_frame(1, 22, 80, 24);
  const struct {
    int row;
    int colour;
    const char* title;
  } titles[] = {
      {2, 6, TITLE_INPUT}, {6, 6, TITLE_CONVERSION}, {11, 6, TITLE_OUTPUT}, {22, 5, TITLE_GUIDE}};
  for (const auto& t : titles) {
    set_colour(t.colour);
    locate(3, t.row);
    put_string(t.title);
  }
  // Colour 5 stays set.
}

void show_frame_name(int row, const char* name) {
  size_t length = std::strlen(name);
  if (length <= LONGEST_SHOWN_NAME) {
    printf_at_colour(77 - static_cast<int>(length), row, 6, " %s ", name);
    return;
  }
  // The tail that fits, starting on a character boundary.
  size_t start = 0;
  while (length - start > LONGEST_SHOWN_NAME - 3) {
    start +=
        is_sjis_lead_byte(static_cast<uint8_t>(name[start])) && name[start + 1] != '\0' ? 2 : 1;
  }
  printf_at_colour(77 - static_cast<int>(length - start + 3), row, 6, " ...%s ", name + start);
}

void show_frame_title(int row, int colour, const char* title) {
  set_colour(colour);
  locate(3, row);
  put_string(title);
  set_colour(7);
}

void show_guide_text(const char* text) {
  select_guide_area();
  clear_window();
  set_colour(5);
  window_put_string(text);
  set_colour(7);
}

void select_input_area() { define_window(3, 3, 78, 4); }
void select_conversion_area() { define_window(3, 7, 78, 9); }
void select_output_area() { define_window(3, 12, 78, 20); }
void select_guide_area() { define_window(3, 23, 78, 23); }

}  // namespace rozu
