#include "src/driver/main.h"

#include "src/atok/atok_interface.h"
#include "src/atok/key_code_table.h"
#include "src/console/runtime.h"
#include "src/driver/driver_messages.h"
#include "src/driver/options.h"
#include "src/driver/pipeline.h"

namespace rozu {

namespace {

// The entry's own state for the run. The name buffers are sized for Linux paths (see
// NAME_BUFFER_SIZE) rather than the 260 bytes of MS-DOS.
struct DriverState {
  char input_name[NAME_BUFFER_SIZE] = {};
  char output_name[NAME_BUFFER_SIZE] = {};
  int input_count = 0;
};

DriverState state;

}  // namespace

int main(int argc, char** argv) {
  build_key_code_table();
  if (find_atok8() != 0) {
    stream_printf(host::kStdout, "%s", MSG_ATOK8_NOT_RESIDENT);
    exit_program(1);
  }
  if (argc < 2) {
    print_usage();
    exit_program(0);
  }
  parse_command_line(argc, argv, state.input_name, state.output_name, &state.input_count);
  if (state.input_count > 1) {
    report_error(MSG_TOO_MANY_INPUT_NAMES);
    exit_program(1);
  }
  if (state.input_count == 0) {
    report_error(MSG_NO_INPUT_NAME);
    exit_program(1);
  }
  run_pipeline(state.input_name, state.output_name);
}

void reset_driver_state() { state = DriverState{}; }

}  // namespace rozu
