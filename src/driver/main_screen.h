// The main screen: title bar, the input, conversion, output and guide frames with their titles,
// the file names on the frames and the guide texts.
#pragma once

namespace rozu {

// Draws the title bar, the four frames and their titles.
void draw_main_screen();

// The file name on row `row` (2: input frame, 11: output frame), ending at column 78.
void show_frame_name(int row, const char* name);

// A frame title (" 入力 ", " 編集 ", ...) at column 3 of `row` in `colour`.
void show_frame_title(int row, int colour, const char* title);

// Clears the guide area and writes `text` into it in colour 5; colour 7 afterwards.
void show_guide_text(const char* text);

// Window rectangles of the four areas.
void select_input_area();
void select_conversion_area();
void select_output_area();
void select_guide_area();

}  // namespace rozu
