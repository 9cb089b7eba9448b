// The run: start-up from the file names on, the loop that carries every source line through the
// program, and the three ends (end of input, abort, read error) with the common way out.
#pragma once

namespace rozu {

// Start-up steps 5 to 10 and the line loop, with the names parse_command_line left (buffers of
// NAME_BUFFER_SIZE bytes). Ends the program; does not return.
[[noreturn]] void run_pipeline(char* input_name, char* output_name);

// The common way out: gives back the screen bottom, the function-key line, the standard output,
// ATOK8's modes and the console, and closes every file stream. Only the first call acts.
void shut_down();

// Back to the state before a run (tests).
void reset_pipeline();

}  // namespace rozu
