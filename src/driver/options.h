// The two option parsers of the run's settings (command line and directive lines), the usage
// screen and the error lines that end a run with a bad command line.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "src/console/run_options.h"

namespace rozu {

// File-name buffers are sized for Linux paths (PATH_MAX) rather than the 260 bytes of MS-DOS;
// copies into them are bounded (a longer name is cut to NAME_BUFFER_SIZE - 1 bytes, which no
// Linux path exceeds).
inline constexpr size_t NAME_BUFFER_SIZE = PATH_MAX;

// Copies `src` into a name buffer: at most NAME_BUFFER_SIZE - 1 bytes and the zero.
void copy_name(char* dest, const char* src);

// An argument that is an option: it begins with '-' or '/'. On Linux an absolute path begins
// with '/', the second switch character: an argument that begins with '/' and holds a further
// '/' before any '=' is a path ("/home/memo.txt"), not an option ("/o=dir/out" stays -o=).
bool is_option_argument(const char* argument);

// Walks argv[1..argc-1]: an argument that is no option is copied into input_name (the last one
// stays) and counted in *input_count; -o=NAME is copied into output_name; the options set
// RunOptions. Both buffers hold NAME_BUFFER_SIZE bytes. Ends the program with status 1 on -?,
// -h and at the first bad option, after the usage screen and the error line.
void parse_command_line(int argc, char** argv, char* input_name, char* output_name,
                        int* input_count);

// Applies the options of a directive line's option text (cut up in place into tokens at blanks
// and tabs). Unknown or malformed options have no effect; never fails.
void parse_directive(char* text);

// Writes the usage screen to the standard error stream.
void print_usage();
// print_usage, then " \033[47m * %s\033[m" with the message (no line feed) on standard error.
void report_error(const char* message);
// print_usage, then " \033[47m * %s%s\033[m" with the argument and the text, on standard error.
void report_bad_option(const char* argument, const char* text);

// The version text ("1.21"): cuts the revision string (a zero over the blank before its closing
// '$') and gives the text from offset 11 on.
const char* cut_version_text();

// Restores the defaults and the revision string (tests).
void reset_options();

}  // namespace rozu
