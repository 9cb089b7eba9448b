#include "src/driver/files.h"

#include <cstring>

#include "src/console/keyboard.h"
#include "src/console/platform.h"
#include "src/console/runtime.h"
#include "src/console/text_screen.h"
#include "src/console/window.h"
#include "src/driver/main_screen.h"
#include "src/driver/options.h"
#include "src/driver/pipeline.h"
#include "src/driver/run_texts.h"

namespace rozu {

namespace {

// Room for a name and the longest extension derive_output_name is given.
constexpr size_t DERIVED_NAME_SIZE = NAME_BUFFER_SIZE + 8;

// The absolute form of `name` into dest (NAME_BUFFER_SIZE bytes); a name that cannot be made
// absolute, or whose absolute form does not fit, ends the program (status 1).
void make_absolute_into(char* dest, const char* name) {
  static char work[NAME_BUFFER_SIZE];
  if (!machine().full_path(name, work, sizeof work)) {
    stream_printf(host::kStderr, MSG_NO_ABSOLUTE_NAME, name);
    exit_program(1);
  }
  copy_name(dest, work);
}

void make_absolute(char* name) { make_absolute_into(name, name); }

// The output name from the input name with `extension`, made absolute; never cut short.
void derive_absolute(char* output_name, const char* input_name, const char* extension) {
  static char derived[DERIVED_NAME_SIZE];
  derive_output_name(derived, input_name, extension);
  make_absolute_into(output_name, derived);
}

// Two names of one file: equal bytes, or both existing with the same device and inode.
bool same_file(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  uint64_t dev_a = 0;
  uint64_t ino_a = 0;
  uint64_t dev_b = 0;
  uint64_t ino_b = 0;
  return machine().file_identity(a, &dev_a, &ino_a) && machine().file_identity(b, &dev_b, &ino_b) &&
         dev_a == dev_b && ino_a == ino_b;
}

}  // namespace

int file_exists(const char* name) {
  host::StreamId s = machine().stream_open(name, "rt");
  if (s < 0) return 0;
  machine().stream_close(s);
  return 1;
}

char* derive_output_name(char* dest, const char* path, const char* extension) {
  const char* component = std::strrchr(path, '/');
  component = component != nullptr ? component + 1 : path;
  const char* dot = std::strrchr(component, '.');
  size_t keep = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
  std::memmove(dest, path, keep);
  std::strcpy(dest + keep, extension);
  return dest;
}

host::StreamId settle_names_and_open_input(char* input_name, char* output_name) {
  if (std::strpbrk(input_name, "*?") != nullptr) {
    stream_printf(host::kStderr, "%s", MSG_WILDCARD);
    exit_program(1);
  }
  bool output_given = output_name[0] != '\0';
  make_absolute(input_name);
  if (output_given) {
    make_absolute(output_name);
  } else {
    derive_absolute(output_name, input_name, ".$$$");
  }
  if (same_file(input_name, output_name)) {
    if (!output_given) derive_absolute(output_name, input_name, ".$_$");
    // Also when X.$_$ is another name of the input X.$$$.
    if (output_given || same_file(input_name, output_name)) {
      report_error(MSG_SAME_NAMES);
      exit_program(1);
    }
  }
  host::StreamId input = machine().stream_open(input_name, "rt");
  if (input < 0) {
    stream_printf(host::kStderr, MSG_INPUT_NOT_OPENED, input_name);
    exit_program(-1);
  }
  return input;
}

host::StreamId open_output(const char* output_name) {
  const char* mode = "wt";
  if (file_exists(output_name) != 0) {
    beep_short();
    select_guide_area();
    window_locate(3, 1);
    set_colour(6);
    window_put_string(MSG_OUTPUT_EXISTS);
    flush_key_buffer();
    for (mode = nullptr; mode == nullptr;) {
      switch (read_key() & 0xFF) {
        case 'O':
        case 'o':
        case 0xD7:  // 0xD7: the O key in kana mode
          mode = "wt";
          break;
        case 'A':
        case 'a':
        case 0xC1:  // 0xC1: the A key in kana mode
          mode = "at";
          break;
        case 'E':
        case 'e':
        case 0xB2:
        case 0x1B:  // 0xB2: the E key in kana mode
          clear_window();
          window_locate(3, 1);
          shut_down();
          stream_printf(host::kStdout, "%s", MSG_STOPPED);
          exit_program(-1);
        default:
          break;
      }
    }
  }
  host::StreamId output = machine().stream_open(output_name, mode);
  if (output < 0) {
    select_guide_area();
    window_locate(3, 1);
    set_colour(6);
    clear_window();
    shut_down();
    stream_printf(host::kStdout, MSG_OUTPUT_NOT_OPENED, output_name);
    exit_program(-1);
  }
  return output;
}

int park_stdout(int* stdout_handle, int* saved_stdout) {
  *stdout_handle = machine().stream_handle(host::kStdout);
  machine().stream_flush(host::kStdout);
  *saved_stdout = machine().handle_dup(*stdout_handle);
  bool reopened = machine().stream_reopen(host::kStdout, "NUL", "w");
  if (*saved_stdout == -1 || !reopened) return -1;
  machine().ignore_interrupt_signal();
  return 0;
}

void restore_stdout(int* stdout_handle, int* saved_stdout) {
  if (*saved_stdout == -1) return;
  machine().stream_flush(host::kStdout);
  machine().handle_dup2(*saved_stdout, *stdout_handle);
  machine().handle_close(*saved_stdout);
  *saved_stdout = -1;
}

}  // namespace rozu
