#include "src/driver/pipeline.h"

#include <cstdarg>
#include <cstring>

#include "src/atok/atok_modes.h"
#include "src/console/console_mode.h"
#include "src/console/keyboard.h"
#include "src/console/line_editor.h"
#include "src/console/platform.h"
#include "src/console/runtime.h"
#include "src/console/screen_writer.h"
#include "src/console/text_screen.h"
#include "src/console/window.h"
#include "src/driver/files.h"
#include "src/driver/main_screen.h"
#include "src/driver/options.h"
#include "src/driver/run_texts.h"
#include "src/engine/composition_display.h"
#include "src/engine/dialogue.h"
#include "src/engine/line_feeder.h"
#include "src/engine/line_result.h"

namespace rozu {

namespace {

constexpr int LINE_BUFFER_SIZE = 512;
// Boxes for the leading blanks of a line: two per tab, as many as a line can have.
constexpr size_t SCREEN_PREFIX_SIZE = 4 * LINE_BUFFER_SIZE;

struct PipelineState {
  const char* input_name = "";
  const char* output_name = "";
  host::StreamId input = -1;
  host::StreamId output = -1;
  char line[LINE_BUFFER_SIZE] = {};
  uint32_t line_number = 0;
  int line_ended = 0;
  char* source = nullptr;
  char result[LINE_TEXT_SIZE] = {};
  char screen_prefix[SCREEN_PREFIX_SIZE] = {};
  int output_column = 1;
  int output_row = 1;
  int stdout_handle = 1;
  int saved_stdout = -1;
  bool shut_down = false;
};

PipelineState state;

// --- The output file.

[[noreturn]] void output_failed() {
  shut_down();
  stream_printf(host::kStdout, MSG_OUTPUT_NOT_WRITTEN, state.output_name);
  exit_program(-1);
}

// A formatted write to the output file, while file_output is 1 and the file is open.
__attribute__((format(printf, 1, 2))) void write_output(const char* format, ...) {
  if (run_options().file_output != 1 || state.output < 0) return;
  va_list args;
  va_start(args, format);
  int n = stream_vprintf(state.output, format, args);
  va_end(args);
  if (n < 0) output_failed();
}

void flush_output() {
  if (run_options().file_output != 1 || state.output < 0) return;
  if (!machine().stream_flush(state.output)) output_failed();
}

// --- The output area, whose cursor is kept in output_column and output_row.

void select_output_at_cursor() {
  select_output_area();
  window_locate(state.output_column, state.output_row);
}

void save_output_cursor() {
  state.output_column = cursor_column() - 1;
  state.output_row = cursor_row() - 10;
}

// A line break in the file and in the output area; the output line has ended.
void write_break() {
  write_output("\n");
  select_output_at_cursor();
  window_put_char('\n');
  save_output_cursor();
  select_conversion_area();
  state.line_ended = 1;
}

// --- The ends of a run.

[[noreturn]] void end_of_input() {
  if (state.line_ended == 0) write_output("\n");
  flush_output();
  select_conversion_area();
  clear_window();
  set_colour(7);
  window_locate(32, 2);
  window_put_string(END_OF_INPUT);
  select_input_area();
  clear_window();
  shut_down();
  exit_program(0);
}

[[noreturn]] void aborted(int16_t r) {
  select_conversion_area();
  clear_window();
  set_colour(6);
  window_locate(32, 2);
  window_put_string(END_ABORTED);
  shut_down();
  stream_printf(host::kStdout, REPORT_LINE, state.input_name, static_cast<long>(state.line_number));
  if (r > 0) {
    stream_printf(host::kStdout, REPORT_COLUMN, r + 1);
  } else {
    stream_printf(host::kStdout, "%s", REPORT_WHOLE_LINE);
  }
  exit_program(0);
}

[[noreturn]] void read_error() {
  select_input_area();
  clear_window();
  set_colour(2);
  window_printf(MSG_READ_ERROR, state.input_name);
  shut_down();
  exit_program(-2);
}

// --- Steps of one line.

bool is_directive(const char* line) {
  if (line[0] != '.') return false;
  static constexpr char KEYWORD[] = "ROZU";
  for (int i = 0; i < 4; ++i) {
    char c = line[1 + i];
    if (c != KEYWORD[i] && c != KEYWORD[i] + ('a' - 'A')) return false;
  }
  return line[5] == ' ' || line[5] == '\t';
}

void apply_directive(char* line) {
  char* options = line + 5;
  while (*options == ' ' || *options == '\t') ++options;
  parse_directive(options);
  clear_guide_line(1, 25);
  reapply_atok_modes();
  show_guide_line(1, 25);
  RunOptions& o = run_options();
  if (o.skip_lines != 0) {
    o.start_line = state.line_number + static_cast<uint32_t>(o.skip_lines) + 1;
    o.skip_lines = 0;
  }
}

void copy_line() {
  const RunOptions& o = run_options();
  select_output_at_cursor();
  if (state.line_number > 1 && o.keep_line_breaks == 0 && state.line_ended == 0) {
    write_output("\n");
    window_put_char('\n');
  }
  write_output("%s\n", state.line);
  set_colour(4);
  window_put_string(state.line);
  window_put_char('\n');
  save_output_cursor();
  select_conversion_area();
  state.line_ended = 1;
}

// Consumes the leading blanks and tabs; writes their full-width blanks and boxes.
void leading_blanks() {
  const RunOptions& o = run_options();
  char* p = state.line;
  if (o.skip_leading_blanks == 0) {
    state.screen_prefix[0] = '\0';
    if (state.line_number > 1 && (*p == ' ' || *p == '\t') && o.keep_line_breaks == 0 &&
        state.line_ended == 0) {
      write_break();
    }
  }
  for (; *p == ' ' || *p == '\t'; ++p) {
    if (o.skip_leading_blanks != 0) continue;
    int boxes = *p == ' ' ? 1 : 2;
    for (int i = 0; i < boxes; ++i) {
      write_output("%s", FULL_WIDTH_BLANK);
      std::strcat(state.screen_prefix, BLANK_BOX);
    }
    state.line_ended = 0;
  }
  state.source = p;
}

void show_source() {
  select_input_area();
  set_colour(5);
  window_put_string(state.source);
  set_colour(7);
  if (run_options().skip_leading_blanks == 0) {
    select_output_at_cursor();
    set_colour(1);
    window_put_string(state.screen_prefix);
    set_colour(7);
    save_output_cursor();
  }
  select_conversion_area();
  clear_window();
  set_cursor(2);
}

// Writes a text to the output area (in `colour`, or as the engine left it when 0) and the file.
void write_text(int colour) {
  const RunOptions& o = run_options();
  select_output_at_cursor();
  if (colour != 0) set_colour(colour);
  window_put_string(state.result);
  state.line_ended = 0;
  if (o.keep_line_breaks == 1) {
    window_put_char('\n');
    state.line_ended = 1;
  }
  if (colour != 0) set_colour(7);
  save_output_cursor();
  select_conversion_area();
  write_output("%s", state.result);
  if (o.keep_line_breaks == 1) write_output("\n");
  flush_output();
}

// The edit step of HELP: the source text is edited in the input area over the edit buffer;
// RET makes the edited text the line's source, ESC keeps the old one. The edited text may grow
// to one byte over the editor's limit, and it must fit behind the source pointer in the line
// buffer: the limit shrinks for a text that begins late in the line, and a text longer than the
// limit is not edited (a double beep, the text stays).
void edit_step() {
  constexpr int EDIT_LENGTH = 152;
  const int room = static_cast<int>(state.line + LINE_BUFFER_SIZE - state.source) - 2;
  const int max_length = room < EDIT_LENGTH ? room : EDIT_LENGTH;
  if (static_cast<int>(std::strlen(state.source)) > max_length) {
    beep_double();
    return;
  }
  show_frame_title(2, 0x26, TITLE_EDIT);
  show_guide_text(GUIDE_EDIT);
  select_input_area();
  std::strcpy(state.result, state.source);
  int key = 0;
  do {
    key = edit_line(state.result, max_length, 3, 3, 78, 4, 7) & 0xFF;
  } while (key != '\r' && key != 0x1B);
  if (key == '\r') std::strcpy(state.source, state.result);
  state.result[0] = '\0';
  show_frame_title(2, 6, TITLE_INPUT);
  select_input_area();
  clear_window();
  set_colour(5);
  window_put_string(state.source);
  show_guide_text(GUIDE_MANUAL);
  select_conversion_area();
}

// Converts the line at state.source until it is done; aborts end the run.
void convert_line() {
  int16_t r = feed_line(state.source, state.result);
  for (;;) {
    if (r < LINE_ABORT) {
      select_conversion_area();
      clear_window();
      state.result[0] = '\0';
      if (r == LINE_EDIT) {
        beep_short();
        edit_step();
        r = feed_line(state.source, state.result);
        continue;
      }
      if (r == LINE_INSERT) {
        beep_short();
        show_frame_title(6, 0x26, TITLE_INSERT);
        r = insert_typing(state.result);
        show_frame_title(6, 6, TITLE_CONVERSION);
        if (r == LINE_NEXT) {
          write_text(0x47);
          r = feed_line(state.source, state.result);
        }
        continue;
      }
      if (r == LINE_RECONVERT) {
        beep_short();
        r = feed_line(state.source, state.result);
        continue;
      }
      // LINE_SKIP: the line contributes no text.
      beep_double();
      r = LINE_NEXT;
    }
    set_cursor(1);
    write_text(0);
    if (r != LINE_NEXT) aborted(r);
    return;
  }
}

}  // namespace

void run_pipeline(char* input_name, char* output_name) {
  state.input_name = input_name;
  state.output_name = output_name;
  state.input = settle_names_and_open_input(input_name, output_name);

  console_init();
  clear_screen();
  park_stdout(&state.stdout_handle, &state.saved_stdout);
  setup_atok_modes();
  set_fkey_line(0);
  set_cursor(1);
  show_guide_line(1, 25);

  state.output_column = 1;
  state.output_row = 1;
  draw_main_screen();
  show_frame_name(2, input_name);
  if (run_options().file_output == 1) {
    show_frame_name(11, output_name);
    state.output = open_output(output_name);
  }
  show_guide_text(run_options().auto_commit == 1 ? GUIDE_AUTO_COMMIT : GUIDE_MANUAL);
  select_conversion_area();

  state.line_number = 0;
  state.line_ended = 0;
  for (;;) {
    host::ReadResult got = machine().stream_read_line(state.input, state.line, LINE_BUFFER_SIZE);
    if (got == host::ReadResult::kEndOfFile) end_of_input();
    if (got == host::ReadResult::kError) read_error();
    ++state.line_number;
    const RunOptions& o = run_options();
    if (state.line_number < o.start_line) continue;
    for (size_t n = std::strlen(state.line);
         n > 0 &&
         (state.line[n - 1] == ' ' || state.line[n - 1] == '\t' || state.line[n - 1] == '\n');
         --n) {
      state.line[n - 1] = '\0';
    }
    if (is_directive(state.line)) {
      apply_directive(state.line);
      continue;
    }
    set_colour(7);
    select_input_area();
    clear_window();
    select_conversion_area();
    if (o.pass_through == 1 || (o.convert_dot_lines == 0 && state.line[0] == '.')) {
      copy_line();
      continue;
    }
    leading_blanks();
    if (*state.source == '\0') {
      write_break();
      continue;
    }
    show_source();
    convert_line();
  }
}

void shut_down() {
  if (state.shut_down) return;
  state.shut_down = true;
  clear_guide_line(1, 25);
  clear_rect(1, 22, 80, 24);
  locate(1, 22);
  set_cursor(2);
  set_fkey_line(1);
  set_colour(7);
  restore_stdout(&state.stdout_handle, &state.saved_stdout);
  restore_atok_modes();
  console_restore();
  // The output file is closed first so that only its own failure counts: the input stream
  // also reports a failed close after a read error.
  bool written = state.output < 0 || machine().stream_close(state.output);
  state.output = -1;
  machine().stream_close_all();
  if (!written) {
    stream_printf(host::kStdout, MSG_OUTPUT_NOT_WRITTEN, state.output_name);
    exit_program(-1);
  }
}

void reset_pipeline() { state = PipelineState{}; }

}  // namespace rozu
